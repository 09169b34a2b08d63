/*
 * Builds the skin that the display tests load, and opens their windows. InstallDisplaySkin puts
 * two layouts, display.xml and frame.xml, into one skin as XML text, together with a shadow image
 * it generates. It therefore has to run before ShowDisplayWindow or ShowFrameWindow creates a
 * TestWindow that names one of those files. Each Show function creates its window at a fixed
 * rectangle from the header and shows it only when Create returned a nonzero handle.
 */
#include "display_window.h"

#include <string>

#include "toolkit/testing/skin_fixture.h"

namespace toolkit::testing {

void InstallDisplaySkin() {
  std::string rows;
  // Six rows of 30 pixels, 180 pixels in all, go into a list that is only 60 pixels high, so the
  // list holds more rows than it can show at once.
  for (const char* row : {"one", "two", "three", "four", "five", "six"}) {
    rows += std::string(R"(<ListContainerElement height="30"><Label text=")") + row +
            R"(" textpadding="8,0,0,0"/></ListContainerElement>)";
  }
  // The frame's caption band is 40 pixels high, the same as the first HorizontalLayout. Its
  // buttons start 100 pixels in, which keeps them clear of the rounded corners.
  const std::string frame = R"(<Window size="300,200" caption="0,0,0,40" roundcorner="24,24"
      shadow="true" shadowimage="shadow.png" shadowsize="8" shadowcorner="4,4,4,4">
    <VerticalLayout bkcolor="#FF3050A0">
      <HorizontalLayout height="40">
        <Control width="100"/>
        <Button name="minbtn" width="40" bkcolor="#FF808080"/>
        <Button name="closebtn" width="40" bkcolor="#FFA03030"/>
        <Control/>
      </HorizontalLayout>
      <Edit name="name" height="36" bkcolor="#FFFFFFFF" textcolor="#FF000000" padding="30,0,30,0"/>
      <HorizontalLayout height="44"><Control width="100"/><Button name="ok" width="100" text="OK"
          bkcolor="#FF2E8B57" textcolor="#FFFFFFFF"/><Control/></HorizontalLayout>
    </VerticalLayout></Window>)";
  // The shadow image is a 16 x 16 solid block of kFrameShadowColor, and frame.xml names it as its
  // shadowimage. Both files go into one call, so both layouts become available together.
  InstallSkin({{"frame.xml", ToBytes(frame)},
               {"shadow.png", SolidPng(16, 16, kFrameShadowColor)},
               {"display.xml", ToBytes(R"(<Window size="320,260"><VerticalLayout>
      <Label name="title" text="Display test" height="40" bkcolor="#FF20406A"
             textcolor="#FFFFFFFF" align="center"/>
      <Edit name="name" height="36" bkcolor="#FFFFFFFF" textcolor="#FF000000"
            textpadding="8,0,8,0"/>
      <Button name="ok" text="OK" height="44" bkcolor="#FF2E8B57" textcolor="#FFFFFFFF"/>
      <List name="rows" height="60" bkcolor="#FFF0F0F0">)" +
                                       rows + R"(</List>
      <Control name="glass" height="40" bkcolor="#80FF8000"/>
      <Control name="round" height="40" bkcolor="#FF3050A0" borderround="30,30"/>
    </VerticalLayout></Window>)")}});
}

bool ShowDisplayWindow(TestWindow& window) {
  const ui::RECT& r = kDisplayWindowBounds;
  // A zero handle means the window could not be built. The function then returns false without
  // showing anything, and the caller reports the failure.
  if (window.Create(0, kDisplayWindowTitle, 0, 0, r.left, r.top, r.Width(), r.Height()) == 0)
    return false;
  window.ShowWindow();
  return true;
}

bool ShowFrameWindow(TestWindow& window, ui::HWND owner) {
  const ui::RECT& r = kFrameWindowBounds;
  // The same steps as ShowDisplayWindow, with an owner window passed through; an owner of 0 means
  // the window has none.
  if (window.Create(owner, kFrameWindowTitle, 0, 0, r.left, r.top, r.Width(), r.Height()) == 0)
    return false;
  window.ShowWindow();
  return true;
}

}  // namespace toolkit::testing
