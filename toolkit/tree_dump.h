// The inspectable tree: a window's controls as JSON (name, class, screen
// rectangle, visible, enabled, selected, text; password edits give their
// length only), written to the file named by ORLUSSD_UI_DUMP.
#pragma once

#include <string>

namespace ui {
class CPaintManagerUI;
}

namespace toolkit {

std::string DumpTreeJson(ui::CPaintManagerUI& manager, const std::string& windowClass);
// Writes the calling thread's shown windows to $ORLUSSD_UI_DUMP, if set.
void WriteTreeDumpIfRequested();
// Something drawn changed; the next FlushTreeDump writes the dump again.
void NoteTreeChanged();
// Writes the dump if something changed since it was last written. The loop
// calls it before each wait, so a burst of changes costs one write.
void FlushTreeDump();

}  // namespace toolkit
