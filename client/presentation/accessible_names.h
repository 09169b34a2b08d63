// Names for the controls that show only an icon (safe removal, settings,
// minimise, close, back, show password, ...), in the user's language, for
// the accessibility bus: a screen reader says "Close", not "button".
#pragma once

#include <string_view>

#include "client/presentation/text_keys.h"

namespace presentation {

// The language key that names an icon-only control, or none.
TextKey AccessibleNameKey(std::u16string_view controlName);
// Hands the toolkit the names (from the chosen language file).
void InstallAccessibleNames();

}  // namespace presentation
