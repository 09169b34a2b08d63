/*
 * Exposes the embedded skin archive as a raw pointer and byte length.
 */
#include "client/resources/skin/skin_archive.h"

#include "toolkit/embedded.h"

ORLU_DECLARE_EMBEDDED(skin_zip);

const unsigned char* SkinZipData() { return orlu_embedded_skin_zip().data(); }
size_t SkinZipSize() { return orlu_embedded_skin_zip().size(); }
