// The about, warranty and version pages' actions that reach outside the
// client: the clipboard and the desktop's handler for web and mail links.
#pragma once

#include <string>

namespace popups {

// Puts all of `text` on the clipboard as plain text.
void CopyTextToClipboard(const std::string& text);
// Opens a web or mail address with the desktop's default handler
// (xdg-open); anything else is refused. False when nothing was started.
bool OpenLink(const std::string& address);
// The web address as the about page shows it: without its scheme and the
// final "/".
std::string WebsiteForDisplay(const std::string& address);

}  // namespace popups
