// Toolkit figures: loading a layout from an embedded-style archive, drawing a
// page, and hit testing.
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/testing/skin_fixture.h"
#include "toolkit/ui.h"

namespace {

using toolkit::testing::ToBytes;

// A main-window-sized layout: a title bar and a tab of pages full of controls.
std::string PageXml(int page) {
  // Each page is a column of 12 rows, and each row holds a label, an edit and a button, so a page
  // has 36 controls. Their names carry the page and the row, so page 22, row 11 gives l22_11,
  // e22_11 and b22_11.
  std::string xml = "<Window><VerticalLayout name=\"page" + std::to_string(page) +
                    "\" inset=\"40,20,40,20\" childpadding=\"8\">";
  for (int i = 0; i < 12; ++i) {
    std::string n = std::to_string(page) + "_" + std::to_string(i);
    xml +=
        "<HorizontalLayout height=\"32\" childpadding=\"10\">"
        "<Label name=\"l" +
        n + "\" width=\"200\" text=\"Label number " + n + "\" font=\"0\"/><Edit name=\"e" + n +
        "\" prompttext=\"Type here\" bordersize=\"1\""
        " bordercolor=\"#FF888888\"/><Button name=\"b" +
        n +
        "\" width=\"90\" text=\"Confirm\" bkcolor=\"#FF2266CC\" textcolor=\"#FFFFFFFF\""
        " borderround=\"8,8\"/></HorizontalLayout>";
  }
  return xml + "</VerticalLayout></Window>";
}

// Built once, on the first call: 23 page files plus a main.xml that includes them all inside a
// TabLayout, zipped in memory. The static lives for the whole run, so the data pointer handed to
// SetResourceZip stays valid for every benchmark.
toolkit::testing::Bytes& Skin() {
  static toolkit::testing::Bytes zip = [] {
    std::map<std::string, toolkit::testing::Bytes> files;
    std::string main =
        "<Window size=\"800,600\" caption=\"0,0,0,80\"><Font id=\"0\" name=\"Inter\" size=\"14\"/>"
        "<VerticalLayout bkcolor=\"#FFF4F6F8\"><HorizontalLayout height=\"80\" "
        "bkcolor=\"#FF10202A\"><Label text=\"Title\" textcolor=\"#FFFFFFFF\"/>"
        "<Button name=\"minbtn\" width=\"40\"/><Button name=\"closebtn\" width=\"40\"/>"
        "</HorizontalLayout><TabLayout name=\"TabMain\">";
    for (int p = 0; p < 23; ++p) {
      std::string name = "pages/p" + std::to_string(p) + ".xml";
      files[name] = ToBytes(PageXml(p));
      main += "<Include source=\"" + name + "\"/>";
    }
    main += "</TabLayout></VerticalLayout></Window>";
    files["main.xml"] = ToBytes(main);
    return toolkit::testing::MakeZip(files);
  }();
  return zip;
}

void BM_LoadMainLayout(benchmark::State& state) {
  // Each benchmark sets the archive itself, so it does not depend on which benchmark ran before
  // it.
  ui::CPaintManagerUI::SetResourceZip(Skin().data(), Skin().size());
  for (auto _ : state) {
    // The manager and builder are made inside the loop, so every iteration parses and builds the
    // whole tree and also tears it down.
    ui::CPaintManagerUI pm;
    ui::CDialogBuilder builder;
    pm.AttachDialog(builder.Create(u"main.xml", &pm));
    benchmark::DoNotOptimize(pm.GetRoot());
  }
}
BENCHMARK(BM_LoadMainLayout)->Unit(benchmark::kMillisecond);

void BM_DrawPage(benchmark::State& state) {
  ui::CPaintManagerUI::SetResourceZip(Skin().data(), Skin().size());
  ui::CPaintManagerUI pm;
  ui::CDialogBuilder builder;
  pm.AttachDialog(builder.Create(u"main.xml", &pm));
  // The layout gets the same 800 by 600 size that main.xml declares, so controls are placed before
  // rendering.
  pm.SetClientSize({800, 600});
  for (auto _ : state) {
    // Marks the whole window dirty, so each Render draws the full page and is not skipped.
    pm.Invalidate();
    benchmark::DoNotOptimize(pm.Render());
  }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  ui::CPaintManagerUI::SetResourceZip(Skin().data(), Skin().size());
  ui::CPaintManagerUI pm;
  ui::CDialogBuilder builder;
  pm.AttachDialog(builder.Create(u"main.xml", &pm));
  pm.SetClientSize({800, 600});
  // Rendered once so that controls have positions before the hit tests.
  pm.Render();
  int i = 0;
  for (auto _ : state) {
    // Steps of 37 and 53 spread the points over the window; for example i = 22 gives (814 % 800,
    // 1166 % 600) = (14, 566).
    ui::POINT pt{(i * 37) % 800, (i * 53) % 600};
    benchmark::DoNotOptimize(pm.FindControl(pt));
    ++i;
  }
}
BENCHMARK(BM_HitTest);

void BM_FindControlByName(benchmark::State& state) {
  ui::CPaintManagerUI::SetResourceZip(Skin().data(), Skin().size());
  ui::CPaintManagerUI pm;
  ui::CDialogBuilder builder;
  pm.AttachDialog(builder.Create(u"main.xml", &pm));
  // b22_11 is the button in the last row of the last page, the last name that PageXml creates.
  for (auto _ : state) benchmark::DoNotOptimize(pm.FindControl(u"b22_11"));
}
BENCHMARK(BM_FindControlByName);

}  // namespace

BENCHMARK_MAIN();
