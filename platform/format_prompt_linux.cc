/*
 * Stands in for the format prompt on Linux, where none is shown.
 */
#include "platform/format_prompt.h"

namespace platform {

// Always false, so the erase flow never looks for a prompt here.
bool SystemOffersFormatPrompt() { return false; }

// No prompt exists to close, so nothing is ever reported closed.
bool CloseFormatPrompt() { return false; }

}  // namespace platform
