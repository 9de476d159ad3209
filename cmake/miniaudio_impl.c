/* The one translation unit that holds miniaudio's implementation. We only
   play audio through a device of our own, so the decoders, encoders,
   generators and the high-level engine with its node graph and resource
   manager stay out. */
#define MINIAUDIO_IMPLEMENTATION
#define MA_NO_DECODING
#define MA_NO_ENCODING
#define MA_NO_GENERATION
#define MA_NO_RESOURCE_MANAGER
#define MA_NO_NODE_GRAPH
#define MA_NO_ENGINE
/* The audio thread asks for real time at this priority rather than the
   highest there is: above every ordinary thread, well below the kernel's
   own real-time threads, and within what systems set up for audio grant a
   user (a request above the user's limit is refused outright). */
#define MA_PTHREAD_REALTIME_THREAD_PRIORITY 10
#include "miniaudio.h"
