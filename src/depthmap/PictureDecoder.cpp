// stb_image's implementation, once.
#define STB_IMAGE_IMPLEMENTATION
#include "depthmap/PictureDecoder.h"
