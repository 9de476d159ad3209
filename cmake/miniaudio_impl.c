/* The one translation unit that holds miniaudio's implementation. We only
   play audio, so the decoders, encoders and generators stay out. */
#define MINIAUDIO_IMPLEMENTATION
#define MA_NO_DECODING
#define MA_NO_ENCODING
#define MA_NO_GENERATION
#include "miniaudio.h"
