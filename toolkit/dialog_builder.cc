/*
 * Builds control trees from layout XML that is either read from the skin archive by name or passed
 * in directly. Create turns a name into bytes, and CreateFromXml parses them and runs a
 * BuilderImpl over the root element. A <Window> root first applies its window attributes (only
 * when building a window's root), then its Font and Default entries, then its control children.
 * BuildControl makes each control from its element name, applies the class's default attributes
 * and then the element's own, and recurses into children. Include parses another archive file with
 * a nested BuilderImpl one level deeper. Problems are warned on stderr and skipped; only failures
 * that leave nothing to build set error_.
 */
#include "toolkit/dialog_builder.h"

#include <cstdio>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "toolkit/controls.h"
#include "toolkit/menu.h"
#include "toolkit/resources.h"
#include "toolkit/skin_archive.h"

namespace ui {

namespace {

// Include nesting limit: the top file is depth 0 and each included file is one deeper, so a file
// that includes itself stops with a warning after eight levels instead of recursing without end.
constexpr int kMaxIncludeDepth = 8;

// Header and window elements, which are not controls; any other name is tried as a control class,
// so an unknown name reaches BuildControl and is warned there.
bool IsControlElement(std::string_view name) {
  return name != "Font" && name != "Default" && name != "Image" && name != "Style" &&
         name != "Include" && name != "Window";
}

}  // namespace

// Maps a built-in class name to a new control that the caller owns, or returns null so the caller
// can ask the callback. The table is built once, on the first call.
CControlUI* CDialogBuilder::CreateControlByClass(std::string_view className) {
  static const std::map<std::string_view, std::function<CControlUI*()>> kFactories = {
      {"Control", [] { return new CControlUI; }},
      {"Container", [] { return new CContainerUI; }},
      {"VerticalLayout", [] { return new CVerticalLayoutUI; }},
      {"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
      {"TabLayout", [] { return new CTabLayoutUI; }},
      {"List", [] { return new CListUI; }},
      {"ListContainerElement", [] { return new CListContainerElementUI; }},
      {"Label", [] { return new CLabelUI; }},
      {"Text", [] { return new CTextUI; }},
      {"Button", [] { return new CButtonUI; }},
      {"Option", [] { return new COptionUI; }},
      {"CheckBox", [] { return new CCheckBoxUI; }},
      {"Edit", [] { return new CEditUI; }},
      {"RichEdit", [] { return new CRichEditUI; }},
      {"Slider", [] { return new CSliderUI; }},
      {"Progress", [] { return new CProgressUI; }},
      {"GifAnim", [] { return new CGifAnimUI; }},
      {"Menu", [] { return new CMenuUI; }},
      {"MenuElement", [] { return new CMenuElementUI; }},
  };
  auto it = kFactories.find(className);
  return it == kFactories.end() ? nullptr : it->second();
}

// Builder state for one XML file; Include makes a fresh one per included file, so warnings name
// that file and the bad-value set starts empty.
struct BuilderImpl {
  CDialogBuilder& builder;
  CPaintManagerUI* manager;
  IDialogBuilderCallback* callback;
  bool applyWindow;  // the file builds a window's root: its <Window> attributes count
  std::string file;
  // Include nesting of this file, compared with kMaxIncludeDepth.
  int depth = 0;

  // For example "toolkit: main.xml: unknown attribute 'foo' on Button"; with an empty `on`, the "
  // on " part is left out.
  void Warn(const char* what, std::string_view name, std::string_view on) {
    std::fprintf(stderr, "toolkit: %s: unknown %s '%.*s'%s%.*s\n", file.c_str(), what,
                 static_cast<int>(name.size()), name.data(), on.empty() ? "" : " on ",
                 static_cast<int>(on.size()), on.data());
  }

  // A bad value warns once per file for each element, attribute and value: a
  // <Default> list repeats its values on every control of its class.
  std::set<std::string> badValuesSeen;
  void WarnBadValue(std::string_view name, std::string_view value, std::string_view on) {
    // The parts are joined with '\0' so they cannot run together: ("ab", "c") and ("a", "bc") give
    // different keys.
    std::string key = std::string(on) + '\0' + std::string(name) + '\0' + std::string(value);
    // Already in the set means this triple has already been reported for this file.
    if (!badValuesSeen.insert(std::move(key)).second) return;
    std::fprintf(stderr, "toolkit: %s: bad value '%.*s' for attribute '%.*s' on %.*s; ignored\n",
                 file.c_str(), static_cast<int>(value.size()), value.data(),
                 static_cast<int>(name.size()), name.data(), static_cast<int>(on.size()),
                 on.data());
  }
  void Apply(CControlUI* control, std::string_view name, std::string_view value,
             std::string_view className) {
    // kMalformed leaves the control's previous value in place, so the warning is the only effect.
    switch (control->ApplyAttribute(name, value)) {
      case AttributeResult::kApplied:
        break;
      case AttributeResult::kUnknown:
        Warn("attribute", name, className);
        break;
      case AttributeResult::kMalformed:
        WarnBadValue(name, value, className);
        break;
    }
  }
  // Calls `use` with the parsed value, or warns and leaves the window as it is.
  template <class Parser, class Use>
  void WithWindowValue(std::string_view name, std::string_view value, Parser parse, Use use) {
    if (auto parsed = parse(value)) {
      use(*parsed);
    } else {
      WarnBadValue(name, value, "Window");
    }
  }

  // applyWindow is true only when the manager has no root yet and no parent was given, so loading
  // a subtree into an existing window never resizes or reshapes it.
  void ApplyWindowAttributes(const pugi::xml_node& window) {
    if (!manager || !applyWindow) return;
    for (pugi::xml_attribute a : window.attributes()) {
      std::string_view name = a.name();
      std::string_view value = a.value();
      if (name == "size") {
        WithWindowValue(name, value, attr::Size,
                        [&](SIZE size) { manager->SetInitSize(size.cx, size.cy); });
      } else if (name == "caption") {
        WithWindowValue(name, value, attr::Rect, [&](RECT rc) { manager->SetCaptionRect(rc); });
      } else if (name == "roundcorner") {
        WithWindowValue(name, value, attr::Size,
                        [&](SIZE r) { manager->SetRoundCorner(r.cx, r.cy); });
      } else if (name == "shadow" || name == "showshadow") {
        WithWindowValue(name, value, attr::Bool, [&](bool on) { manager->SetShadow(on); });
      } else if (name == "shadowimage") {
        // Taken as a plain string with no parsing, so this attribute never warns.
        manager->SetShadowImage(std::string(value));
      } else if (name == "shadowsize") {
        WithWindowValue(name, value, attr::Int, [&](int size) { manager->SetShadowSize(size); });
      } else if (name == "shadowcorner") {
        WithWindowValue(name, value, attr::Rect, [&](RECT rc) { manager->SetShadowCorner(rc); });
      } else if (name == "bktrans" || name == "mininfo" || name == "maxinfo" || name == "sizebox" ||
                 name == "shadowcolor" || name == "shadowsharpness" || name == "shadowdarkness" ||
                 name == "layered" || name == "alpha" || name == "defaultfontcolor" ||
                 name == "showdirty" || name == "trans" || name == "noactivate" ||
                 name == "opacity" || name == "layeredopacity") {
        // Accepted; the toolkit has no use for them.
      } else {
        Warn("attribute", name, "Window");
      }
    }
  }

  // Handles only Font and Default; Image and Style are reported as unknown, and controls and
  // Include are left to BuildChildren.
  void ApplyHeader(const pugi::xml_node& window) {
    if (!manager) return;
    for (pugi::xml_node node : window.children()) {
      std::string_view name = node.name();
      if (name == "Font") {
        // A value that is absent or does not parse takes its default (a flag
        // is off).
        auto valueOr = [&](const char* attribute, auto parse, auto fallback) {
          // A missing attribute reads as "", so it takes the fallback without a warning; only
          // present text that fails to parse warns.
          const char* text = node.attribute(attribute).as_string();
          if (!*text) return fallback;
          auto parsed = parse(text);
          if (!parsed) WarnBadValue(attribute, text, "Font");
          return parsed.value_or(fallback);
        };
        // Without an id, a font takes the number of fonts already registered, e.g. 2 when two are
        // present.
        int id = valueOr("id", attr::Int, static_cast<int>(manager->GetFonts().size()));
        // Outside a window's root file, a font id that is already registered is kept, so an
        // included file cannot replace the window's fonts.
        if (!applyWindow && manager->GetFonts().count(id)) continue;
        FontSpec font;
        font.family = node.attribute("name").as_string("Sans");
        font.size = valueOr("size", attr::Int, 14);
        font.bold = valueOr("bold", attr::Bool, false);
        font.italic = valueOr("italic", attr::Bool, false);
        font.underline = valueOr("underline", attr::Bool, false);
        manager->AddFont(id, font, valueOr("default", attr::Bool, false));
      } else if (name == "Default") {
        std::string cls = node.attribute("name").as_string();
        // Likewise, an included file only adds default lists for classes that have none yet.
        if (!applyWindow && manager->GetDefaultAttributeList(cls)) continue;
        manager->AddDefaultAttributeList(cls, node.attribute("value").as_string());
      } else if (name == "Image" || name == "Style") {
        Warn("element", name, "");
      }
    }
  }

  // Builds every control element among `nodes`' children into `out`.
  void BuildChildren(const pugi::xml_node& node, std::vector<CControlUI*>& out) {
    for (pugi::xml_node child : node.children()) {
      // Text and comment nodes are skipped.
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (name == "Include") {
        // Controls from the included file go into the same `out`, so they become siblings in the
        // Include element's place.
        Include(child.attribute("source").as_string(), out);
      } else if (IsControlElement(name)) {
        if (CControlUI* control = BuildControl(child)) out.push_back(control);
      }
    }
  }

  void Include(const std::string& source, std::vector<CControlUI*>& out) {
    if (depth >= kMaxIncludeDepth) {
      std::fprintf(stderr, "toolkit: %s: includes nest too deep at '%s'\n", file.c_str(),
                   source.c_str());
      return;
    }
    SkinArchive* archive = ResourceStore::Get().GetArchive();
    auto bytes = archive ? archive->Read(source) : std::nullopt;
    if (!bytes) {
      std::fprintf(stderr, "toolkit: %s: included file '%s' is not in the skin archive\n",
                   file.c_str(), source.c_str());
      return;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes->data(), bytes->size())) {
      std::fprintf(stderr, "toolkit: %s: included file '%s' is not valid XML\n", file.c_str(),
                   source.c_str());
      return;
    }
    // applyWindow is false here, so an included <Window> only adds fonts and defaults; its window
    // attributes are never read.
    BuilderImpl inner{builder, manager, callback, false, source, depth + 1};
    pugi::xml_node root = doc.document_element();
    // A <Window> root supplies header entries and controls, a control root supplies one control,
    // and any other root is ignored without a warning.
    if (std::string_view(root.name()) == "Window") {
      inner.ApplyHeader(root);
      inner.BuildChildren(root, out);
    } else if (IsControlElement(root.name())) {
      if (CControlUI* control = inner.BuildControl(root)) out.push_back(control);
    }
  }

  CControlUI* BuildControl(const pugi::xml_node& node) {
    std::string_view className = node.name();
    CControlUI* control = CDialogBuilder::CreateControlByClass(className);
    // The callback is asked only for names the built-in table does not know.
    if (!control && callback) control = callback->CreateControl(CDuiString(std::string(className)));
    if (!control) {
      Warn("element", className, "");
      return nullptr;
    }
    if (manager) {
      // Class defaults go first so the element's own attributes override them: a default text
      // colour is replaced by the element's value.
      if (const std::string* defaults = manager->GetDefaultAttributeList(std::string(className))) {
        for (auto& [name, value] : ParseAttributeList(*defaults))
          Apply(control, name, value, className);
      }
    }
    for (pugi::xml_attribute a : node.attributes()) {
      Apply(control, a.name(), a.value(), className);
    }
    auto* container = ControlCast<CContainerUI>(control);
    std::vector<CControlUI*> children;
    // Children are built before they are attached, so Include and nested warnings happen even when
    // the parent cannot hold them.
    BuildChildren(node, children);
    for (CControlUI* child : children) {
      if (container) {
        container->Add(child);
      } else {
        std::fprintf(stderr, "toolkit: %s: %.*s cannot hold children; dropped\n", file.c_str(),
                     static_cast<int>(className.size()), className.data());
        // Nothing else owns a child a non-container cannot hold, so it is deleted here.
        delete child;
      }
    }
    return control;
  }
};

CControlUI* CDialogBuilder::Create(const CDuiString& file, CPaintManagerUI* manager,
                                   IDialogBuilderCallback* callback, CControlUI* parent) {
  std::string name = file.ToUtf8();
  // Text starting with '<' is taken as inline XML, e.g. "<Button text='OK'/>", and is never looked
  // up in the archive.
  if (!name.empty() && name[0] == '<') return CreateFromXml(name, manager, callback, parent);
  SkinArchive* archive = ResourceStore::Get().GetArchive();
  if (!archive) {
    error_ = "no skin archive is set";
    return nullptr;
  }
  auto bytes = archive->Read(name);
  if (!bytes) {
    error_ = "'" + name + "' is not in the skin archive";
    return nullptr;
  }
  // Gives CreateFromXml the name for its messages; it is cleared there, so a later inline call
  // reports "<xml>".
  file_ = name;
  std::string xml(bytes->begin(), bytes->end());
  return CreateFromXml(xml, manager, callback, parent);
}

CControlUI* CDialogBuilder::CreateFromXml(std::string_view xml, CPaintManagerUI* manager,
                                          IDialogBuilderCallback* callback, CControlUI* parent) {
  // error_ describes only this call's failure; it stays empty on success.
  error_.clear();
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  std::string file = file_.empty() ? std::string("<xml>") : file_;
  file_.clear();
  if (!parsed) {
    error_ = file + ": " + parsed.description() + " at offset " + std::to_string(parsed.offset);
    return nullptr;
  }
  // Only a build into a manager that has no root yet, with no parent, counts as building the
  // window itself.
  bool buildsWindow = manager && !manager->GetRoot() && !parent;
  BuilderImpl impl{*this, manager, callback, buildsWindow, file, 0};
  pugi::xml_node root = doc.document_element();
  std::vector<CControlUI*> controls;
  if (std::string_view(root.name()) == "Window") {
    impl.ApplyWindowAttributes(root);
    impl.ApplyHeader(root);
    impl.BuildChildren(root, controls);
  } else if (IsControlElement(root.name())) {
    if (CControlUI* control = impl.BuildControl(root)) controls.push_back(control);
  }
  // Reached when, for example, the root holds only header elements or every control element
  // failed.
  if (controls.empty()) {
    error_ = file + ": no control to build";
    return nullptr;
  }
  // Only the first root control is kept; each extra one is deleted with its own warning.
  for (std::size_t i = 1; i < controls.size(); ++i) {
    std::fprintf(stderr, "toolkit: %s: more than one root control; extra ones dropped\n",
                 file.c_str());
    delete controls[i];
  }
  CControlUI* result = controls[0];
  // A container parent takes the control; otherwise, with a manager, the control is attached as a
  // parentless root. With neither, it is returned unattached and the caller owns it.
  auto* container = ControlCast<CContainerUI>(parent);
  if (container) {
    container->Add(result);
  } else if (manager) {
    result->SetManager(manager, nullptr, true);
  }
  return result;
}

}  // namespace ui
