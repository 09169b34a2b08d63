// The prompt some systems show when a freshly partitioned disk has no file
// system yet ("format this disk?"). The erase flow formats the disk itself and
// closes such a prompt so the user is not asked twice.
#pragma once

namespace platform {

// Whether this system shows such a prompt at all. Windows' shell does; Linux
// desktops do not: a new partition is simply offered for mounting, or not at
// all.
bool SystemOffersFormatPrompt();

// Closes one such prompt if one is up; true when one was closed.
bool CloseFormatPrompt();

}  // namespace platform
