// The image decoder built into the fuzz targets that decode PNG files, from the same header the
// system's libstb is built from: the shared library carries no coverage counters and no
// sanitizer checks, so without this the fuzzer would be blind inside the decoder. The
// executable's own definitions take the place of the library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
