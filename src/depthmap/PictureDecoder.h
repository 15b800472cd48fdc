// stb_image (Debian's libstb-dev), the one decoder of both builds, so the page and
// veltor-depthmap see the same pixels. Its implementation is compiled into our own
// code (PictureDecoder.cpp), for emscripten as for the native build. Pictures come
// through callbacks only: no stdio, and no formats beyond PNG, JPEG, BMP, GIF, TGA
// and PNM.
#pragma once
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_PIC
#include <stb_image.h>
