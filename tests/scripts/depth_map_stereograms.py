#!/usr/bin/env python3
"""Pictures people bring, through veltor-depthmap with no options, then H at the
default settings in video modes 0, 2 and 6 through the real binary: every output
row must repeat as its depth row says, and no repeat may fall below a third.

Usage: depth_map_stereograms.py VELTOR VELTOR-SAMPLES VELTOR-DEPTHMAP
"""
import concurrent.futures
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import zlib

MODES = {0: (320, 200), 2: (640, 480), 6: (1280, 1024)}  # the picture fills the screen
DEPTH = 40  # veltor-depthmap's default N


# --- The pictures, written as their makers would: grey PNGs and a JPEG ---

def write_png(path, width, height, rows, sixteen):
    """A grey PNG (colour type 0) of the given rows of levels."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    layout = ('>%dH' if sixteen else '%dB') % width
    raw = b''.join(b'\0' + struct.pack(layout, *row) for row in rows)  # filter 0 on every row
    header = struct.pack('>IIBBBBB', width, height, 16 if sixteen else 8, 0, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) +
                chunk(b'IEND', b''))


def scene_nearness(u, v):
    """A depth pass of a ball inside a ring over a tilted floor, seen from straight
    above; u, v from -1 to 1 across the picture's height. 0 is far."""
    near = 0.15 + 0.08 * v  # the floor
    rho = math.hypot(u, v)
    tube = 0.18 ** 2 - (rho - 0.6) ** 2
    if tube > 0:
        near = max(near, 0.3 + math.sqrt(tube))
    ball = 0.3 ** 2 - rho ** 2
    if ball > 0:
        near = max(near, 0.35 + math.sqrt(ball))
    return near


def shape(width, height):
    """A rendered 3-D shape, 8 bits, not reaching black or white."""
    half = height / 2
    return [[round(20 + 300 * scene_nearness((x - width / 2) / half, (y - half) / half))
             for x in range(width)] for y in range(height)], False


def photo(width, height):
    """A photo-like gradient: brighter toward the top, a vignette, grain."""
    grain = random.Random(width)
    rows = []
    for y in range(height):
        sky = 70 + 110 * (1 - y / height) ** 1.5
        rows.append([max(0, min(255, round(sky * (1 - 0.25 * ((2 * x / width - 1) ** 2)) + grain.gauss(0, 2))))
                     for x in range(width)])
    return rows, False


def hill16(width, height):
    """A 16-bit hill in a narrow range (about 23 of the 256 greys): only the
    full precision gives it every height."""
    rows = []
    for y in range(height):
        v = 2 * y / height - 1
        rows.append([round(20000 + 6000 * max(0.0, 1 - math.hypot(2 * x / width - 1, v) / 0.9) ** 1.5)
                     for x in range(width)])
    return rows, True


def make_picture(kind, width, height, folder):
    """Writes the picture; returns its name and its greys as 16-bit values, as decoded."""
    maker = {'shape': shape, 'photo': photo, 'hill16': hill16, 'jpeg': shape}[kind]
    rows, sixteen = maker(width, height)
    png = os.path.join(folder, kind + '.png')
    write_png(png, width, height, rows, sixteen)
    if kind != 'jpeg':
        return png, [[g if sixteen else g * 257 for g in row] for row in rows]
    jpeg = os.path.join(folder, 'shape.jpg')
    subprocess.run(['convert', png, '-quality', '90', jpeg], check=True)
    pgm = subprocess.run(['convert', jpeg, '-depth', '16', 'pgm:-'], check=True, capture_output=True).stdout
    return jpeg, read_pgm16(pgm)


def read_pgm16(pgm):
    header = re.match(rb'P5\s+(\d+)\s+(\d+)\s+65535\s', pgm)  # one blank, then the pixels
    assert header, pgm[:20]
    width, height = int(header[1]), int(header[2])
    values = struct.unpack_from('>%dH' % (width * height), pgm, header.end())
    return [list(values[y * width:(y + 1) * width]) for y in range(height)]


# --- Files veltor reads and writes ---

def read_bmp8(path):
    """Width, height and the pixel rows, top row first."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height = struct.unpack_from('<ii', data, 18)
    padded = (width + 3) // 4 * 4
    rows = [data[offset + k * padded:offset + k * padded + width] for k in range(height)]
    return width, height, rows[::-1]


def stretched(g, lo, hi):
    """veltor-depthmap's documented height of a 16-bit grey g, for its default N."""
    return 0 if hi == lo else (2 * DEPTH * (g - lo) + (hi - lo)) // (2 * (hi - lo))


def settings_of(screen):
    """The defaults as the final menu shows them."""
    def after(label):
        return screen.split(label, 1)[1].split()[0]
    return float(after('Z-Scale Multiplier:')), int(after('Repeat Scale:')), after('Symmetry:'), after('Type Hide:')


# --- The repeat the engine gives each column ---

def links(shifts, width, repeat):
    """The links of one row in SYMM order whose both ends the output shows and which
    no later link overwrites: (output column a, output column b, depth column c),
    with output b holding output a's colour, |b - a| = repeat - shift(c)."""
    half, centre = repeat // 2, width // 2
    k = shifts[centre] // 2
    found = []
    # Right half: depth column c hands its colour to c + repeat - shift; output x shows link x + half.
    last = {}
    for c in range(centre + k, width):
        last[c + repeat - shifts[c]] = c
    found += [(c - half, t - half, c) for t, c in last.items() if c - half >= centre and t - half < width]
    # Left half, leftward: c hands it to c - repeat + shift; output x shows link x - half.
    last = {}
    for c in range(centre - k, -1, -1):
        last[c - repeat + shifts[c]] = c
    found += [(c + half, t + half, c) for t, c in last.items() if c + half < centre and t + half >= 0]
    return found


def measured_repeat(row, a, b, repeat):
    """The distance from a, toward b, at which a's colour comes again, when it comes
    again only once within 2..repeat + 2: a pattern that repeats a colour nearer
    cannot tell. None then."""
    colour = row[a:a + 1]
    if b > a:
        lo, hi = a + 2, min(len(row), a + repeat + 3)
        first, final = row.find(colour, lo, hi), row.rfind(colour, lo, hi)
    else:
        lo, hi = max(0, a - repeat - 2), a - 1
        first, final = row.rfind(colour, lo, hi), row.find(colour, lo, hi)
    return abs(first - a) if first >= 0 and first == final else None


def run_case(args):
    veltor, samples, script, kind, mode = args
    width, height = MODES[mode]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([samples, folder], check=True, capture_output=True)
        picture, greys = make_picture(kind, width, height, folder)
        subprocess.run([script, picture, os.path.join(folder, 'MAP.BMP')], check=True, capture_output=True)
        map_width, map_height, depth = read_bmp8(os.path.join(folder, 'MAP.BMP'))
        assert (map_width, map_height) == (width, height), (map_width, map_height)
        lo, hi = min(map(min, greys)), max(map(max, greys))
        # libjpeg's decoding, which the greys come from, and stb_image's differ by a level here and there.
        slack = 1 if kind == 'jpeg' else 0
        wrong = sum(abs(depth[y][x] - stretched(greys[y][x], lo, hi)) > slack for y in range(height) for x in range(width))

        run = subprocess.run([veltor], input=b'CIMAP.BMP\rH%d\rOxq' % mode, cwd=folder, capture_output=True)
        assert run.returncode == 0, (run.returncode, run.stderr)
        z, repeat, symmetry, hide = settings_of(run.stdout.decode())
        assert (symmetry, hide) == ('SYMM', 'NORMAL'), (symmetry, hide)
        out_width, out_height, output = read_bmp8(os.path.join(folder, 'HIDDEN.BMP'))
        assert (out_width, out_height) == (width, height), (out_width, out_height)

    # Shifts round halves to even, as the engine's do (Python's round does the same).
    shift_of = [round(h * z) for h in range(256)]
    result = {'wrong heights': wrong, 'links': 0, 'broken': 0, 'measured': 0, 'dev map': 0.0,
              'dev picture': 0.0, 'min repeat': repeat, 'repeat': repeat, 'top': max(map(max, depth))}
    for y in range(height):
        row, heights = output[y], depth[y]
        shifts = [shift_of[h] for h in heights]
        result['min repeat'] = min(result['min repeat'], repeat - max(shifts))
        for a, b, c in links(shifts, width, repeat):
            result['links'] += 1
            if row[a] != row[b]:
                result['broken'] += 1
            d = measured_repeat(row, a, b, repeat)
            if d is None:
                continue
            result['measured'] += 1
            result['min repeat'] = min(result['min repeat'], d)
            ideal = repeat - DEPTH * (greys[y][c] - lo) / (hi - lo) * z if hi > lo else repeat
            result['dev map'] = max(result['dev map'], abs(d - (repeat - heights[c] * z)))
            result['dev picture'] = max(result['dev picture'], abs(d - ideal))
    return kind, mode, result


def main():
    veltor, samples, script = (os.path.realpath(p) for p in sys.argv[1:4])
    cases = [(veltor, samples, script, kind, mode) for kind in ('shape', 'photo', 'hill16', 'jpeg') for mode in MODES]
    failures = []
    print('%-7s %4s %10s %8s %7s %9s %8s %12s %10s' %
          ('picture', 'mode', 'size', 'links', 'broken', 'measured', 'dev map', 'dev picture', 'min repeat'))
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(len(cases), os.cpu_count() or 1)) as pool:
        for kind, mode, r in pool.map(run_case, cases):
            size = '%dx%d' % MODES[mode]
            print('%-7s %4d %10s %8d %7d %8.1f%% %8.2f %12.2f %10d' %
                  (kind, mode, size, r['links'], r['broken'], 100 * r['measured'] / max(1, r['links']),
                   r['dev map'], r['dev picture'], r['min repeat']))
            checks = [
                (r['wrong heights'] == 0, '%d heights differ from the stretch of the greys' % r['wrong heights']),
                (r['top'] == DEPTH, 'the highest height is %d' % r['top']),
                (r['broken'] == 0, '%d links do not repeat the colour' % r['broken']),
                # Enough links must be measurable, or the deviations below would prove nothing.
                (4 * r['measured'] >= r['links'], 'only %d of %d links measurable' % (r['measured'], r['links'])),
                (r['dev map'] <= 1 and r['dev picture'] <= 1, 'a repeat is more than a pixel off'),
                (3 * r['min repeat'] >= r['repeat'], 'a repeat of %d is below a third' % r['min repeat']),
            ]
            failures += ['%s in mode %d: %s' % (kind, mode, text) for ok, text in checks if not ok]
    for failure in failures:
        print('FAIL:', failure)
    if failures:
        sys.exit(1)
    print('PASS')


if __name__ == '__main__':
    main()
