#!/usr/bin/python3
"""One depth (a sphere on a rising floor, every height known) as the depth tools
write it: grey at 8 and 16 bits, and through each colour map they use, painted
by matplotlib itself in the tools' direction and the other way, saved by Pillow
as PNG (in the tools' direction also with alpha, and at 16 bits a
channel) and as JPEG of quality 90. veltor-depthmap must read every map back to
the grey map's heights (within 1 for PNG; within 2 for JPEG, away from the
sphere's outline, where JPEG's halved colour resolution mixes near and far),
say which map and which end it took, mirror them with --reverse, and still
refuse a photo and a photo | white bar | colour map composite, in words that
do not offer --colour for a colour-mapped depth map.

    colour_map_table.py VELTOR-DEPTHMAP            the command-line table
    colour_map_table.py --make FOLDER               only the pictures, and FOLDER/table.json
                                                    listing them (for the page's table)
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import matplotlib
import numpy
from PIL import Image

N = 40
WIDTH, HEIGHT = 320, 240
# The maps, and whether their near end comes first (Spectral's red) or last.
MAPS = [('Spectral', True, 'red', 'blue'), ('inferno', False, 'bright', 'dark'), ('magma', False, 'bright', 'dark'),
        ('plasma', False, 'bright', 'dark'), ('viridis', False, 'bright', 'dark'), ('cividis', False, 'bright', 'dark'),
        ('turbo', False, 'red', 'blue')]
COLOUR_REFUSAL = (' is in colour and painted with no colour map veltor-depthmap knows (Spectral, inferno, magma, '
                  'plasma, viridis, cividis, turbo): save a depth map as grey (Depth Anything V2: --pred-only '
                  '--grayscale; MiDaS: --grayscale), or for a photo give --colour to take its brightness as the depth')


def nearness():
    """0 far .. 1 near: a floor rising toward the viewer down the picture, a sphere standing on it."""
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH].astype(float)
    u, v = (x - WIDTH * 0.55) / (HEIGHT / 2), (y - HEIGHT * 0.45) / (HEIGHT / 2)
    floor = 0.1 + 0.35 * y / (HEIGHT - 1)
    ball = 0.4 ** 2 - u * u - v * v
    return numpy.where(ball > 0, 0.45 + 1.3 * numpy.sqrt(numpy.maximum(ball, 0)), floor)


def outline(near):
    """The pixels within two of a jump in depth."""
    jump = numpy.zeros(near.shape, bool)
    dx, dy = numpy.abs(numpy.diff(near, axis=1)) > 0.05, numpy.abs(numpy.diff(near, axis=0)) > 0.05
    jump[:, 1:] |= dx
    jump[:, :-1] |= dx
    jump[1:, :] |= dy
    jump[:-1, :] |= dy
    band = jump.copy()
    for _ in range(2):
        grown = band.copy()
        grown[1:, :] |= band[:-1, :]
        grown[:-1, :] |= band[1:, :]
        grown[:, 1:] |= band[:, :-1]
        grown[:, :-1] |= band[:, 1:]
        band = grown
    return band


def photo():
    """Sky, hills and grain: colours of every kind, on no map."""
    rng = numpy.random.default_rng(5)
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH].astype(float)
    hill = HEIGHT * (0.55 + 0.1 * numpy.sin(x / 37))
    sky = numpy.stack([90 + 0.2 * y, 140 + 0.3 * y, 230 - 0.1 * x / 4], axis=-1)
    grass = numpy.stack([60 + 40 * numpy.sin(x / 11), 150 - 0.2 * (y - hill), 50 + 0.1 * x], axis=-1)
    picture = numpy.where((y < hill)[..., None], sky, grass) + rng.normal(0, 6, (HEIGHT, WIDTH, 3))
    return numpy.clip(picture, 0, 255).astype(numpy.uint8)


def painted(near, name, near_first, tools_way):
    """The nearness through the map: near at its near end in the tools' direction, at the other end else."""
    at = 1 - near if near_first == tools_way else near
    return matplotlib.colormaps[name](at, bytes=True)[:, :, :3]


def make(folder):
    """The pictures, and the table of what each must give."""
    near = nearness()
    cases = []

    def save(file, pixels, **case):
        path = os.path.join(folder, file)
        kind = 'JPEG' if file.endswith('.jpg') else 'PNG'
        Image.fromarray(pixels).save(path, kind, **({'quality': 90} if kind == 'JPEG' else {}))
        cases.append(dict(file=file, **case))

    levels = numpy.round(near * 255).astype(numpy.uint8)
    save('grey8.png', levels, grey=True)
    save('grey16.png', (numpy.round(near * 65535)).astype(numpy.uint16), grey=True)
    for name, near_first, near_end, far_end in MAPS:
        for tools_way in (True, False):
            pixels = painted(near, name, near_first, tools_way)
            for ending in ('png', 'jpg'):
                file = '%s-%s.%s' % (name, 'tools' if tools_way else 'other', ending)
                save(file, pixels, map=name, reverse=not tools_way, jpeg=ending == 'jpg',
                     reading='%s colour map, %s' % (name, (near_end + ' as near (--reverse for the other end)') if tools_way
                                                    else (far_end + ' as near (as --reverse asks)')))
            if tools_way:
                # As matplotlib's imsave writes a map, with its alpha; and at 16 bits a channel, as an editor may keep it.
                reading = '%s colour map, %s as near (--reverse for the other end)' % (name, near_end)
                rgba = numpy.dstack([pixels, numpy.full(pixels.shape[:2], 255, numpy.uint8)])
                save('%s-tools-rgba.png' % name, rgba, map=name, reverse=False, jpeg=False, reading=reading)
                wide = os.path.join(folder, '%s-tools-16.png' % name)
                subprocess.run(['convert', os.path.join(folder, '%s-tools.png' % name), '-depth', '16',
                                '-define', 'png:color-type=2', 'PNG48:' + wide], check=True)
                cases.append(dict(file=os.path.basename(wide), map=name, reverse=False, jpeg=False, reading=reading))
    save('photo.png', photo(), refused=True)
    composite = photo()
    composite[:, WIDTH // 2 - 8:WIDTH // 2 + 8] = 255
    composite[:, WIDTH // 2 + 8:] = painted(near, 'inferno', False, True)[:, WIDTH // 2 + 8:]
    save('composite.png', composite, refused=True)
    with open(os.path.join(folder, 'table.json'), 'w') as out:
        json.dump({'cases': cases, 'heights': N}, out)
    numpy.save(os.path.join(folder, 'outline.npy'), outline(near))
    return cases


def heights(path):
    data = open(path, 'rb').read()
    width, height = struct.unpack('<ii', data[18:26])
    offset = struct.unpack('<I', data[10:14])[0]
    padded = (width + 3) & ~3
    rows = numpy.frombuffer(data[offset:offset + padded * height], numpy.uint8).reshape(height, padded)
    return rows[::-1, :width].astype(int)


def run(depthmap, folder, case, *options):
    out = os.path.join(folder, 'OUT.BMP')
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([depthmap, *options, os.path.join(folder, case['file']), out], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr, out


def main():
    if sys.argv[1:2] == ['--make']:
        make(sys.argv[2])
        return 0
    depthmap = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        cases = make(folder)
        band = numpy.load(os.path.join(folder, 'outline.npy'))
        code, _, errors, out = run(depthmap, folder, cases[0])
        assert code == 0, errors
        # The grey map's heights are the rule's, worked out here from the levels written.
        levels = numpy.round(nearness() * 255).astype(numpy.int64) * 257
        low, span = levels.min(), levels.max() - levels.min()
        grey = heights(out)
        if not numpy.array_equal(grey, (2 * N * (levels - low) + span) // (2 * span)):
            failures.append('grey8.png: the heights are not the rule\'s')
        for case in cases:
            path = os.path.join(folder, case['file'])
            if case.get('refused'):
                code, output, errors, out = run(depthmap, folder, case)
                if code != 1 or errors != 'veltor-depthmap: ' + path + COLOUR_REFUSAL + '\n' or os.path.exists(out):
                    failures.append('%s: not refused as it should be: %r' % (case['file'], errors))
                code, _, errors, _ = run(depthmap, folder, case, '--colour')
                if case['file'] == 'photo.png' and code != 0:
                    failures.append('photo.png with --colour: %s' % errors)
                print('%s: refused%s' % (case['file'], ', taken with --colour' if case['file'] == 'photo.png' else ''))
                continue
            report = []
            for mirrored in (False, True):
                reverse = case.get('reverse', False) != mirrored
                code, output, errors, out = run(depthmap, folder, case, *(['--reverse'] if reverse else []))
                if code != 0:
                    failures.append('%s%s: %s' % (case['file'], ' --reverse' if reverse else '', errors))
                    continue
                if 'map' in case:
                    reading = case['reading'] if not mirrored else None
                    if reading and output != '%s: %s: depth map %d x %d\n' % (path, reading, WIDTH, HEIGHT):
                        failures.append('%s: said %r' % (case['file'], output))
                made = heights(out)
                want = N - grey if mirrored else grey
                off = numpy.abs(made - want)
                if case.get('jpeg'):
                    worst, edge = int(off[~band].max()), int(off[band].max())
                    if worst > 2:
                        failures.append('%s: a height %d off away from the outline' % (case['file'], worst))
                    report.append('%s at most %d off (%d on the outline)' % ('mirrored' if mirrored else 'heights', worst, edge))
                else:
                    if int(off.max()) > 1:
                        failures.append('%s%s: a height %d off' % (case['file'], ' mirrored' if mirrored else '', int(off.max())))
                    report.append('%s at most %d off' % ('mirrored' if mirrored else 'heights', int(off.max())))
            print('%s: %s' % (case['file'], ', '.join(report)))
    for failure in failures:
        print('FAIL ' + failure)
    print('FAIL colour_map_table' if failures else 'PASS colour_map_table')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
