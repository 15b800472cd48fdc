#!/usr/bin/python3
"""Writes src/depthmap/ColourMapTables.cpp: the 256 colours of each colour map
depth tools paint with, as Debian's python3-matplotlib holds them.

    tools/colour_map_tables.py [OUTPUT]

Each table is cmap(range(256), bytes=True): the very bytes a tool writes when it
colours a depth map with matplotlib and saves it as a PNG. Run it again only to
take the maps from another matplotlib; the output is kept in the repository so
that no build needs Python.
"""
import sys

import matplotlib
import numpy

# Name, the array's name in C++, and where matplotlib's data comes from.
MAPS = [
    ('Spectral', 'SpectralColours',
     "ColorBrewer's 11-class Spectral (Cynthia Brewer, Mark Harrower, The Pennsylvania State\n"
     "// University; Apache-style licence), interpolated linearly to 256 colours by matplotlib"),
    ('inferno', 'InfernoColours',
     "matplotlib's inferno (Nathaniel J. Smith, Stefan van der Walt; CC0)"),
    ('magma', 'MagmaColours',
     "matplotlib's magma (Nathaniel J. Smith, Stefan van der Walt; CC0)"),
    ('plasma', 'PlasmaColours',
     "matplotlib's plasma (Nathaniel J. Smith, Stefan van der Walt; CC0)"),
    ('viridis', 'ViridisColours',
     "matplotlib's viridis (Nathaniel J. Smith, Stefan van der Walt, Eric Firing; CC0)"),
    ('cividis', 'CividisColours',
     "cividis (Jamie R. Nunez, Christopher R. Anderton, Ryan S. Renslow, PLOS ONE 2018),\n"
     "// as matplotlib lists it"),
    ('turbo', 'TurboColours',
     "Turbo (Anton Mikhailov, Google LLC, 2019; Apache 2.0), as matplotlib lists it"),
]

PER_LINE = 6


def table(name):
    colours = matplotlib.colormaps[name](numpy.arange(256), bytes=True)[:, :3]
    return [tuple(int(v) for v in colour) for colour in colours]


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else 'src/depthmap/ColourMapTables.cpp'
    lines = [
        '// Written by tools/colour_map_tables.py from python3-matplotlib %s (Debian\'s): each' % matplotlib.__version__,
        '// map\'s 256 colours as matplotlib gives them in bytes, the colours a depth tool\'s',
        '// PNG holds. Not to be edited: run the script again.',
        '#include "depthmap/ColourMaps.h"',
        '',
    ]
    for name, array, source in MAPS:
        lines.append('// %s: %s.' % (name, source))
        lines.append('const uint8_t %s[256][3] = {' % array)
        colours = table(name)
        for at in range(0, 256, PER_LINE):
            row = ' '.join('{%3d, %3d, %3d},' % colour for colour in colours[at:at + PER_LINE])
            lines.append('    ' + row)
        lines.append('};')
        lines.append('')
    with open(output, 'w') as out:
        out.write('\n'.join(lines[:-1]) + '\n')


if __name__ == '__main__':
    main()
