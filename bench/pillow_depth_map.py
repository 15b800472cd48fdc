#!/usr/bin/python3
"""veltor-depthmap's job done by Pillow, for bench_depthmap to measure against:
the picture as grey, averaged down to 2048 wide, heights 0..40 stretched over
its grey range, written as an 8-bit BMP.

    pillow_depth_map.py PICTURE DEPTHMAP.BMP
"""
import sys

from PIL import Image

N = 40

picture = Image.open(sys.argv[1]).convert('L')
width, height = picture.size
if width > 2048:
    picture = picture.resize((2048, max(1, (2 * 2048 * height + width) // (2 * width))), Image.Resampling.BOX)
low, high = picture.getextrema()
span = high - low
picture.point([(2 * N * (v - low) + span) // (2 * span) if span else 0 for v in range(256)]).save(sys.argv[2], 'BMP')
