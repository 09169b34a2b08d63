#include "display_window.h"

#include "skin_fixture.h"

namespace toolkit::testing {

void InstallDisplaySkin() {
  InstallSkin({{"display.xml", ToBytes(R"(<Window size="320,200"><VerticalLayout>
      <Label name="title" text="Display test" height="40" bkcolor="#FF20406A"
             textcolor="#FFFFFFFF" align="center"/>
      <Edit name="name" height="36" bkcolor="#FFFFFFFF" textcolor="#FF000000"
            textpadding="8,0,8,0"/>
      <Button name="ok" text="OK" height="44" bkcolor="#FF2E8B57" textcolor="#FFFFFFFF"/>
      <Control name="glass" height="40" bkcolor="#80FF8000"/>
      <Control name="round" height="40" bkcolor="#FF3050A0" borderround="30,30"/>
    </VerticalLayout></Window>)")}});
}

bool ShowDisplayWindow(TestWindow& window) {
  const ui::RECT& r = kDisplayWindowBounds;
  if (window.Create(0, kDisplayWindowTitle, 0, 0, r.left, r.top, r.Width(), r.Height()) == 0)
    return false;
  window.ShowWindow();
  return true;
}

}  // namespace toolkit::testing
