/*
 * Gathers the image file names that layouts and dressing plans refer to. Each candidate
 * description goes through ui::ParseImageDescription, and only a non-empty file part is kept.
 * Layout XML is walked recursively from the document node, checking every attribute whose name
 * ends in "image". Dressing is covered by building every page plan and the chrome plan in both
 * modes and keeping the kSetLook steps whose value is a string. Results go into std::set, so
 * duplicates collapse and names come out sorted.
 */
#include "tools/skin_gallery/image_references.h"

#include <pugixml.hpp>

#include "client/presentation/dressing_plan.h"
#include "toolkit/image_description.h"

namespace gallery {
namespace {

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

void Insert(std::string_view description, std::set<std::string>& files) {
  // A description whose parsed file part is empty adds nothing.
  if (std::string file = ui::ParseImageDescription(description).file; !file.empty()) {
    files.insert(std::move(file));
  }
}

void CollectImages(const pugi::xml_node& node, std::set<std::string>& files) {
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    // GifAnim plays its bkimage; every other *image attribute is a picture too.
    if (EndsWith(attribute.name(), "image")) Insert(attribute.value(), files);
  }
  for (const pugi::xml_node& child : node.children()) CollectImages(child, files);
}

void CollectPlan(const presentation::DressPlan& plan, std::set<std::string>& files) {
  for (const presentation::DressStep& step : plan) {
    if (step.kind != presentation::StepKind::kSetLook) continue;
    if (const auto* image = std::get_if<std::string_view>(&step.value)) Insert(*image, files);
  }
}

}  // namespace

std::set<std::string> ImagesOfLayout(std::string_view xml) {
  std::set<std::string> files;
  pugi::xml_document document;
  // A parse failure leaves the set empty instead of reporting an error.
  if (document.load_buffer(xml.data(), xml.size())) CollectImages(document, files);
  return files;
}

std::set<std::string> ImagesOfLayouts(const ui::SkinArchive& archive) {
  std::set<std::string> files;
  for (const std::string& name : archive.FileNames()) {
    if (!EndsWith(name, ".xml")) continue;
    const auto bytes = archive.Read(name);
    // An archive entry that cannot be read is skipped.
    if (!bytes) continue;
    // merge moves only names not already present; duplicates stay in the temporary set and are
    // dropped with it.
    files.merge(ImagesOfLayout(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
  }
  return files;
}

std::set<std::string> ImagesOfDressing() {
  std::set<std::string> files;
  // Every text lookup returns the same placeholder, and no text is collected, only the image names
  // of the plans.
  const auto anyText = [](std::string_view) { return std::u16string(u"x"); };
  for (std::uint8_t dark : {0, 1}) {
    presentation::PageContext context;
    context.darkMode = dark;
    for (int page = 0; page < presentation::kPageCount; ++page) {
      CollectPlan(presentation::BuildPagePlan(page, context, anyText), files);
    }
    CollectPlan(presentation::BuildChromePlan(dark), files);
  }
  return files;
}

}  // namespace gallery
