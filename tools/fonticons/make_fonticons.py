#!/usr/bin/env python3
"""Draws the program's monochrome interface icons as SVG files.

Every shape is filled with #000000 so the "fonticon" image provider can
recolour it; lines are drawn as filled outlines. Run from the repository root:
    python3 tools/fonticons/make_fonticons.py
It rewrites resources/images/<name>.svg and their block in qml/qml.qrc.
"""
import math
import os

K = 'fill="#000000"'


def f(v):
    return ('%.2f' % v).rstrip('0').rstrip('.')


def disc(cx, cy, r):
    return '<circle %s cx="%s" cy="%s" r="%s"/>' % (K, f(cx), f(cy), f(r))


def circle_path(cx, cy, r, clockwise=True):
    s = 1 if clockwise else 0
    return 'M%s %sa%s %s 0 1 %d %s 0a%s %s 0 1 %d %s 0Z' % (
        f(cx - r), f(cy), f(r), f(r), s, f(2 * r), f(r), f(r), s, f(-2 * r))


def ring(cx, cy, r, w=2):
    return '<path %s fill-rule="evenodd" d="%s%s"/>' % (
        K, circle_path(cx, cy, r + w / 2), circle_path(cx, cy, r - w / 2))


def box(x, y, w, h, rx=0):
    return '<rect %s x="%s" y="%s" width="%s" height="%s" rx="%s"/>' % (K, f(x), f(y), f(w), f(h), f(rx))


def rrect_path(x, y, w, h, r):
    if r <= 0:
        return 'M%s %sh%sv%sh%sZ' % (f(x), f(y), f(w), f(h), f(-w))
    return ('M%s %sh%sa%s %s 0 0 1 %s %sv%sa%s %s 0 0 1 %s %sh%sa%s %s 0 0 1 %s %sv%sa%s %s 0 0 1 %s %sZ' % (
        f(x + r), f(y), f(w - 2 * r), f(r), f(r), f(r), f(r), f(h - 2 * r), f(r), f(r), f(-r), f(r),
        f(-(w - 2 * r)), f(r), f(r), f(-r), f(-r), f(-(h - 2 * r)), f(r), f(r), f(r), f(-r)))


def frame(x, y, w, h, rx=0, sw=2):
    inner = max(rx - sw, 0)
    return '<path %s fill-rule="evenodd" d="%s%s"/>' % (
        K, rrect_path(x, y, w, h, rx), rrect_path(x + sw, y + sw, w - 2 * sw, h - 2 * sw, inner))


def poly(*pts):
    d = 'M' + 'L'.join('%s %s' % (f(x), f(y)) for x, y in pts) + 'Z'
    return '<path %s d="%s"/>' % (K, d)


def line(*pts, w=2):
    """A polyline of width w with round joins and caps."""
    out = []
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
        dx, dy = x2 - x1, y2 - y1
        n = math.hypot(dx, dy) or 1
        ox, oy = -dy / n * w / 2, dx / n * w / 2
        out.append(poly((x1 + ox, y1 + oy), (x2 + ox, y2 + oy), (x2 - ox, y2 - oy), (x1 - ox, y1 - oy)))
    out += [disc(x, y, w / 2) for x, y in pts]
    return ''.join(out)


def arc(cx, cy, r, a0, a1, w=2, steps=None):
    steps = steps or max(6, int(abs(a1 - a0) / 12))
    pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
            cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
    return line(*pts, w=w)


def star(cx, cy, R, r):
    pts = []
    for i in range(10):
        a = math.radians(-90 + i * 36)
        rad = R if i % 2 == 0 else r
        pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return pts


def arrow_head(x, y, direction, size=4):
    """A filled triangle pointing in direction (degrees) with its tip at x, y."""
    a = math.radians(direction)
    bx, by = x - size * math.cos(a), y - size * math.sin(a)
    px, py = -math.sin(a) * size * 0.8, math.cos(a) * size * 0.8
    return poly((x, y), (bx + px, by + py), (bx - px, by - py))


# Building blocks shared by several icons.
def padlock(x=12, y=12, s=1.0):
    return (frame(x - 7 * s, y - 1 * s, 14 * s, 11 * s, 2 * s) + arc(x, y - 5 * s, 4 * s, 180, 360, 2 * s)
            + line((x - 4 * s, y - 5 * s), (x - 4 * s, y - 1 * s), w=2 * s)
            + line((x + 4 * s, y - 5 * s), (x + 4 * s, y - 1 * s), w=2 * s) + disc(x, y + 4.5 * s, 1.5 * s))


def person(x=12, y=12, s=1.0):
    return ring(x, y - 4 * s, 3.5 * s, 2 * s) + arc(x, y + 9 * s, 7 * s, 200, 340, 2 * s)


def envelope():
    return frame(2, 5, 20, 14, 2) + line((3, 6.5), (12, 13), (21, 6.5))


def cloud_path_shapes(filled=False):
    if filled:
        return disc(8, 14, 4.5) + disc(13, 10.5, 5.5) + disc(17.5, 14.5, 4) + box(5, 14, 14, 4.5, 2)
    return (arc(8, 14, 4, 90, 250) + arc(13, 10.5, 5, 200, 340) + arc(17.5, 14.5, 3.5, 270, 450)
            + line((8, 18), (17.5, 18)))


def gear():
    out = ring(12, 12, 3, 2)
    out += ring(12, 12, 6.5, 2.5)
    for i in range(8):
        a = math.radians(i * 45)
        out += line((12 + 7 * math.cos(a), 12 + 7 * math.sin(a)), (12 + 9.5 * math.cos(a), 12 + 9.5 * math.sin(a)), w=3)
    return out


def sync_arrows():
    return (arc(12, 12, 7, 200, 330) + arrow_head(18.6, 8.2, 70, 4)
            + arc(12, 12, 7, 20, 150) + arrow_head(5.4, 15.8, 250, 4))


def eye():
    return arc(12, 18, 11, 215, 325) + arc(12, 6, 11, 35, 145) + ring(12, 12, 2.5, 2)


def file_sheet():
    return (line((6, 3), (14, 3), (19, 8), (19, 21), (6, 21), (6, 3)) + line((14, 3), (14, 8), (19, 8)))


def shield():
    return line((12, 2.5), (20, 5.5), (20, 11), (17, 17), (12, 21.5), (7, 17), (4, 11), (4, 5.5), (12, 2.5))


def warning_triangle(x=12, y=12):
    return (line((x, y - 8.5), (x + 9.5, y + 8), (x - 9.5, y + 8), (x, y - 8.5))
            + line((x, y - 3), (x, y + 2.5)) + disc(x, y + 5.5, 1.3))


def clock(x=12, y=12, r=9):
    return ring(x, y, r) + line((x, y - r * 0.6), (x, y), (x + r * 0.45, y + r * 0.3))


def key_shape():
    return ring(7.5, 12, 4) + line((11.5, 12), (21, 12)) + line((18, 12), (18, 15.5)) + line((15, 12), (15, 14.5))


def card():
    return frame(2, 5, 20, 14, 2) + box(2, 8.5, 20, 3) + box(5, 14.5, 6, 2, 1)


def folder(open_=False):
    if open_:
        return (line((3, 19), (3, 5), (9, 5), (11, 7.5), (18, 7.5), (18, 10))
                + line((3, 19), (6.5, 10.5), (21.5, 10.5), (18, 19), (3, 19)))
    return line((3, 19), (3, 5), (9, 5), (11, 7.5), (21, 7.5), (21, 19), (3, 19))


def trash():
    return (line((4, 6), (20, 6)) + line((9, 6), (9.5, 3.5), (14.5, 3.5), (15, 6))
            + line((6, 6), (7, 21), (17, 21), (18, 6)) + line((10, 10), (10, 17)) + line((14, 10), (14, 17)))


def archive_box():
    return frame(2.5, 3.5, 19, 5, 1) + line((4.5, 8.5), (4.5, 20.5), (19.5, 20.5), (19.5, 8.5)) + line((10, 12), (14, 12))


def check(x0=4.5, y0=12.5):
    return line((x0, y0), (x0 + 5, y0 + 5), (x0 + 15, y0 - 5.5), w=2.5)


def cross(s=6, w=2.2):
    return line((12 - s, 12 - s), (12 + s, 12 + s), w=w) + line((12 + s, 12 - s), (12 - s, 12 + s), w=w)


def plus(s=7, w=2.2):
    return line((12 - s, 12), (12 + s, 12), w=w) + line((12, 12 - s), (12, 12 + s), w=w)


def chevron(direction):
    pts = {
        'up': ((5, 15.5), (12, 8.5), (19, 15.5)),
        'down': ((5, 8.5), (12, 15.5), (19, 8.5)),
        'left': ((15.5, 5), (8.5, 12), (15.5, 19)),
        'right': ((8.5, 5), (15.5, 12), (8.5, 19)),
    }[direction]
    return line(*pts, w=2.4)


def letters_2fa():
    two = line((3, 9), (4.5, 7.5), (6.5, 7.5), (8, 9), (8, 10.5), (3, 16.5), (8, 16.5), w=1.6)
    f_ = line((13, 16.5), (13, 7.5), (17, 7.5), w=1.6) + line((13, 12), (16, 12), w=1.6)
    a = line((18, 16.5), (20, 7.5), (22, 16.5), w=1.6) + line((18.8, 13), (21.2, 13), w=1.6)
    return two + f_ + a


def fingerprint():
    return (arc(12, 13, 2.5, 180, 400, 1.6) + arc(12, 13, 5, 160, 380, 1.6) + arc(12, 13, 7.5, 190, 350, 1.6)
            + line((12, 13), (12, 19), w=1.6) + arc(12, 13, 9.5, 200, 340, 1.6))


def face():
    return (line((3, 8), (3, 3), (8, 3), w=1.8) + line((16, 3), (21, 3), (21, 8), w=1.8)
            + line((3, 16), (3, 21), (8, 21), w=1.8) + line((16, 21), (21, 21), (21, 16), w=1.8)
            + line((9, 9), (9, 10.5)) + line((15, 9), (15, 10.5)) + line((12, 10), (12, 13.5), (11, 13.5))
            + arc(12, 13, 4, 40, 140))


def windows_hello():
    return ring(12, 12, 9.5, 1.6) + line((8.5, 9), (8.5, 10.5)) + line((15.5, 9), (15.5, 10.5)) + arc(12, 12, 4.5, 30, 150)


def pin_pad():
    out = ''
    for r in range(3):
        for c in range(3):
            out += disc(6 + c * 6, 4.5 + r * 5.5, 1.8)
    return out + disc(12, 21, 1.8)


def wifi():
    return (arc(12, 19, 14, 225, 315, 2) + arc(12, 19, 9.5, 225, 315, 2) + arc(12, 19, 5, 225, 315, 2)
            + disc(12, 19, 1.7))


def dollar():
    return (line((12, 3), (12, 21)) + arc(12, 9, 3.5, 0, -270, 2.2) + arc(12, 15, 3.5, -180, 90, 2.2))


def monitor():
    return frame(2, 3.5, 20, 13.5, 1.5) + line((12, 17), (12, 20.5)) + line((7.5, 20.5), (16.5, 20.5))


def certificate():
    return (frame(2.5, 3.5, 19, 13, 1) + line((6, 7.5), (14, 7.5)) + line((6, 11), (11, 11))
            + ring(16.5, 14.5, 2.5) + poly((15, 16.5), (14.5, 21.5), (16.5, 20), (18.5, 21.5), (18, 16.5)))


def note():
    return (frame(4, 2.5, 16, 19, 1.5) + line((8, 8), (16, 8)) + line((8, 12), (16, 12)) + line((8, 16), (13, 16)))


def tag_shape():
    return line((3, 3), (11.5, 3), (21, 12.5), (12.5, 21), (3, 11.5), (3, 3)) + disc(7.5, 7.5, 1.6)


def suitcase():
    return frame(2.5, 7, 19, 13, 2) + line((8.5, 7), (8.5, 4), (15.5, 4), (15.5, 7)) + line((2.5, 12.5), (21.5, 12.5))


def house():
    return line((2.5, 11.5), (12, 3), (21.5, 11.5)) + line((5, 9.5), (5, 20.5), (19, 20.5), (19, 9.5)) + frame(10, 14, 4, 6.5, 0, 1.6)


def heart(filled=False):
    outline = [(12, 20.5), (4.2, 13), (3, 10.5), (3, 8), (4.5, 5.3), (7, 4.2), (9.5, 4.5), (12, 7),
               (14.5, 4.5), (17, 4.2), (19.5, 5.3), (21, 8), (21, 10.5), (19.8, 13), (12, 20.5)]
    return poly(*outline) if filled else line(*outline)


def phone_device():
    return frame(6, 2, 12, 20, 2) + line((10, 18.5), (14, 18.5))


def bank():
    return (poly((2, 9), (12, 3), (22, 9)) + line((5, 11), (5, 18)) + line((9.7, 11), (9.7, 18))
            + line((14.3, 11), (14.3, 18)) + line((19, 11), (19, 18)) + box(2, 19.5, 20, 2.2))


def building():
    out = frame(4, 2.5, 16, 19, 0.5)
    for r in range(4):
        for c in range(3):
            out += box(7 + c * 4, 5.5 + r * 3.5, 2, 2)
    return out


def car():
    return (line((3, 16), (3, 12), (5.5, 7), (18.5, 7), (21, 12), (21, 16), (3, 16)) + line((3, 12), (21, 12))
            + disc(7, 17.5, 2.2) + disc(17, 17.5, 2.2))


def pin_location():
    return arc(12, 9.5, 6.5, 150, 390) + line((6.4, 12.7), (12, 21.5), (17.6, 12.7)) + ring(12, 9.5, 2.3, 1.8)


def ellipse_arc(cx, cy, rx, ry, a0, a1, w=2):
    steps = max(8, int(abs(a1 - a0) / 10))
    return line(*[(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                   cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)], w=w)


def database():
    return (ellipse_arc(12, 5.5, 8, 3, 0, 360) + line((4, 5.5), (4, 18.5)) + line((20, 5.5), (20, 18.5))
            + ellipse_arc(12, 12, 8, 3, 0, 180) + ellipse_arc(12, 18.5, 8, 3, 0, 180))


def medical():
    return frame(2.5, 2.5, 19, 19, 3) + line((12, 7), (12, 17), w=3) + line((7, 12), (17, 12), w=3)


def wallet():
    return frame(2.5, 5.5, 19, 14, 2) + line((5, 5.5), (16, 2.5), (17, 5.5)) + frame(14, 10.5, 7.5, 4.5, 1, 1.8)


def chart():
    return (line((3, 3), (3, 21), (21, 21)) + line((6, 16.5), (10.5, 11), (14, 14), (20, 6.5))
            + arrow_head(21, 5.2, -50, 4))


def vault_door():
    return (frame(2.5, 3, 19, 17, 2) + ring(12, 11.5, 4.5) + line((12, 7), (12, 9.5)) + line((12, 13.5), (12, 16))
            + line((7.5, 11.5), (10, 11.5)) + line((14, 11.5), (16.5, 11.5)) + line((5, 20), (5, 22)) + line((19, 20), (19, 22)))


def watch():
    return (ring(12, 12, 5.5) + line((12, 9.5), (12, 12), (13.8, 13.2), w=1.6)
            + poly((8.5, 7.2), (9.5, 2.5), (14.5, 2.5), (15.5, 7.2)) + poly((8.5, 16.8), (9.5, 21.5), (14.5, 21.5), (15.5, 16.8)))


def cube():
    return (line((12, 2.5), (20.5, 7), (20.5, 17), (12, 21.5), (3.5, 17), (3.5, 7), (12, 2.5))
            + line((3.5, 7), (12, 11.5), (20.5, 7)) + line((12, 11.5), (12, 21.5)))


def dropbox():
    return (poly((7, 3), (12, 6.3), (7, 9.6), (2, 6.3)) + poly((17, 3), (22, 6.3), (17, 9.6), (12, 6.3))
            + poly((7, 9.6), (12, 12.9), (7, 16.2), (2, 12.9)) + poly((17, 9.6), (22, 12.9), (17, 16.2), (12, 12.9))
            + poly((7, 17.5), (12, 14.3), (17, 17.5), (12, 20.8)))


def drive_triangle():
    return (poly((8.5, 3), (15.5, 3), (22, 14.5), (18.5, 14.5)) + poly((8.5, 3), (12, 9.2), (5.5, 20.5), (2, 14.5))
            + poly((7.5, 20.5), (10.9, 14.5), (22, 14.5), (18.5, 20.5)))


def server():
    return (frame(3, 3, 18, 7, 1.5) + frame(3, 14, 18, 7, 1.5) + disc(7, 6.5, 1.3) + disc(7, 17.5, 1.3)
            + line((12, 10), (12, 14)))


DRAWINGS = {
    # Tool bar and buttons.
    'toolbar/add': lambda: plus(),
    'toolbar/allow': lambda: check(),
    'toolbar/angle-up': lambda: chevron('up'),
    'toolbar/attachment': lambda: (line((16.5, 7), (8.5, 15)) + arc(10.5, 17, 2.8, 135, 315, 2)
                                   + line((8.5, 15.2), (16, 7.7)) + arc(16.5, 9.5, 3.5, -135, 45, 2)
                                   + line((19, 12), (11, 20))),
    'toolbar/back': lambda: line((20, 12), (4.5, 12), w=2.2) + line((10.5, 6), (4.5, 12), (10.5, 18), w=2.2),
    'toolbar/bars': lambda: line((3.5, 6), (20.5, 6)) + line((3.5, 12), (20.5, 12)) + line((3.5, 18), (20.5, 18)),
    'toolbar/collapse': lambda: line((5, 11), (12, 4), (19, 11)) + line((5, 20), (12, 13), (19, 20)),
    'toolbar/clear': lambda: ring(12, 12, 9.5) + cross(4, 2),
    'toolbar/close': lambda: cross(),
    'toolbar/copy': lambda: frame(8, 8, 13, 13, 1.5) + line((16, 5), (16, 3), (3, 3), (3, 16), (5, 16)),
    'toolbar/down': lambda: chevron('down'),
    'toolbar/edit': lambda: (line((4, 20), (5, 15.5), (15.5, 5), (19, 8.5), (8.5, 19), (4, 20))
                             + line((13, 7.5), (16.5, 11))),
    'toolbar/email': lambda: envelope(),
    'toolbar/envelope': lambda: envelope(),
    'toolbar/error': lambda: ring(12, 12, 9.5) + line((12, 6.5), (12, 13)) + disc(12, 16.8, 1.4),
    'toolbar/expand': lambda: line((5, 4), (12, 11), (19, 4)) + line((5, 13), (12, 20), (19, 13)),
    'toolbar/favorite-fill': lambda: poly(*star(12, 12.5, 10, 4.3)),
    'toolbar/favorite': lambda: line(*(star(12, 12.5, 9.5, 4.3) + [star(12, 12.5, 9.5, 4.3)[0]]), w=1.8),
    'toolbar/folder-open': lambda: folder(True),
    'toolbar/hide': lambda: eye() + line((4, 20), (20, 4)),
    'toolbar/history': lambda: (arc(12, 12, 8.5, -200, 120) + arrow_head(4.5, 13, 100, 4)
                                + line((12, 7.5), (12, 12), (15, 14))),
    'toolbar/info': lambda: ring(12, 12, 9.5) + line((12, 11), (12, 17)) + disc(12, 7.5, 1.4),
    'toolbar/link': lambda: (frame(2.5, 8.5, 11, 7, 3.5) + frame(10.5, 8.5, 11, 7, 3.5)),
    'toolbar/lock': lambda: padlock(),
    'toolbar/message': lambda: line((3, 4), (21, 4), (21, 16), (11, 16), (6, 20.5), (6, 16), (3, 16), (3, 4)),
    'toolbar/more-horizontal': lambda: disc(5, 12, 2) + disc(12, 12, 2) + disc(19, 12, 2),
    'toolbar/more-vertical': lambda: disc(12, 5, 2) + disc(12, 12, 2) + disc(12, 19, 2),
    'toolbar/next': lambda: chevron('right'),
    'toolbar/previous': lambda: chevron('left'),
    'toolbar/ok': lambda: check(),
    'toolbar/phone': lambda: (line((4, 4.5), (8, 3), (10.5, 7.5), (8.5, 10), (14, 15.5), (16.5, 13.5), (21, 16),
                                   (19.5, 20), (16, 21), (10, 18), (6, 14), (3, 8), (4, 4.5))),
    'toolbar/password-generator': lambda: (frame(2.5, 7, 19, 10, 2) + disc(7, 12, 1.6) + disc(12, 12, 1.6)
                                           + disc(17, 12, 1.6)),
    'toolbar/re-generate': lambda: sync_arrows(),
    'toolbar/qrcode': lambda: (frame(3, 3, 7, 7, 0, 1.8) + box(5.4, 5.4, 2.2, 2.2) + frame(14, 3, 7, 7, 0, 1.8)
                               + box(16.4, 5.4, 2.2, 2.2) + frame(3, 14, 7, 7, 0, 1.8) + box(5.4, 16.4, 2.2, 2.2)
                               + box(14, 14, 2.5, 2.5) + box(18.5, 14, 2.5, 2.5) + box(14, 18.5, 2.5, 2.5)
                               + box(18.5, 18.5, 2.5, 2.5) + box(16.2, 16.2, 2.5, 2.5)),
    'toolbar/recipe': lambda: file_sheet() + line((9, 12), (16, 12)) + line((9, 16), (16, 16)),
    'toolbar/save': lambda: (line((4, 3), (17, 3), (21, 7), (21, 21), (3, 21), (3, 3)) + box(7, 3, 9, 5)
                             + frame(7, 13, 10, 8, 0, 1.8)),
    'toolbar/search': lambda: ring(10, 10, 6.5) + line((15, 15), (20.5, 20.5), w=2.6),
    'toolbar/settings': lambda: gear(),
    'toolbar/share': lambda: (ring(18, 5.5, 2.5) + ring(6, 12, 2.5) + ring(18, 18.5, 2.5)
                              + line((8.2, 10.8), (15.8, 6.7)) + line((8.2, 13.2), (15.8, 17.3))),
    'toolbar/show': lambda: eye(),
    'toolbar/sort-down': lambda: poly((6, 9), (18, 9), (12, 16)),
    'toolbar/sync': lambda: sync_arrows(),
    'toolbar/sort-right': lambda: poly((9, 6), (16, 12), (9, 18)),
    'toolbar/thumbtack': lambda: (line((9, 3), (15, 3)) + line((10, 3), (9.5, 10), (6, 14), (18, 14), (14.5, 10),
                                                            (14, 3)) + line((12, 14), (12, 21.5))),
    'toolbar/anchor': lambda: (ring(12, 4.8, 2) + line((12, 7), (12, 21)) + line((8, 10), (16, 10))
                               + arc(12, 13, 8, 20, 160) + arrow_head(4.2, 13.5, 240, 3) + arrow_head(19.8, 13.5, 300, 3)),
    # Settings sections.
    'menu/SVG/advance': lambda: (line((4, 6), (20, 6)) + line((4, 12), (20, 12)) + line((4, 18), (20, 18))
                                 + disc(8, 6, 2.5) + disc(15, 12, 2.5) + disc(10, 18, 2.5)),
    'menu/SVG/security': lambda: shield() + line((8, 12), (11, 15), (16.5, 9)),
    'menu/SVG/general': lambda: gear(),
    'menu/SVG/customize': lambda: (ring(12, 12, 9.5) + disc(8, 8.5, 1.6) + disc(12, 6.5, 1.6) + disc(16, 8.5, 1.6)
                                   + disc(8, 14, 1.6) + disc(15.5, 15.5, 2.5)),
    'menu/SVG/backup': lambda: (arc(12, 12, 8.5, -160, 160) + arrow_head(4, 9, 250, 4) + line((12, 8), (12, 12), (15, 14))),
    'menu/SVG/browser': lambda: (frame(2, 3.5, 20, 17, 2) + line((2, 8.5), (22, 8.5)) + disc(5, 6, 1) + disc(8, 6, 1)
                                 + disc(11, 6, 1)),
    'menu/SVG/vault': lambda: vault_door(),
    # Unlock.
    'login/windows-hello': lambda: windows_hello(),
    'login/touch-id': lambda: fingerprint(),
    'login/pin': lambda: pin_pad(),
    'login/master-password': lambda: key_shape(),
    'login/face-id': lambda: face(),
    # Backup, sync and storage.
    'misc/autobackup': lambda: (arc(12, 12, 8.5, -160, 160) + arrow_head(4, 9, 250, 4) + line((12, 8), (12, 12), (15, 14))),
    'misc/file-archive': lambda: file_sheet() + box(10, 5, 2, 2) + box(12, 7.5, 2, 2) + box(10, 10, 2, 2) + frame(9.5, 13, 5, 5, 1, 1.6),
    'misc/box': lambda: cube(),
    'misc/dropbox': lambda: dropbox(),
    'misc/folder-sync': lambda: folder() + arc(12, 13.5, 3.5, 200, 340, 1.6) + arc(12, 13.5, 3.5, 20, 160, 1.6),
    'misc/googledrive': lambda: drive_triangle(),
    'misc/icloud': lambda: cloud_path_shapes(),
    'misc/nextcloud': lambda: ring(12, 12, 4) + ring(4.5, 12, 2.3, 1.8) + ring(19.5, 12, 2.3, 1.8),
    'misc/nocloud': lambda: cloud_path_shapes() + line((3, 3), (21, 21)),
    'misc/onedrive': lambda: cloud_path_shapes(True),
    'misc/webdav': lambda: (ring(12, 12, 9.5, 1.8) + line((2.5, 12), (21.5, 12), w=1.6) + line((12, 2.5), (12, 21.5), w=1.6)
                            + arc(24, 12, 14, 138, 222, 1.6) + arc(0, 12, 14, -42, 42, 1.6)),
    'misc/wifi': lambda: wifi(),
    'misc/wlan-server': lambda: server(),
    # Audit alerts.
    'alerticons/Breached': lambda: shield() + line((12, 7), (12, 12.5)) + disc(12, 16, 1.4),
    'alerticons/Expired': lambda: clock(),
    'alerticons/identical': lambda: frame(8, 8, 13, 13, 1.5) + frame(3, 3, 13, 13, 1.5),
    'alerticons/Pwned': lambda: warning_triangle(),
    'alerticons/2FA': lambda: letters_2fa(),
    'alerticons/Weak': lambda: box(3, 15, 4, 6, 1) + frame(10, 10, 4, 11, 1, 1.5) + frame(17, 4, 4, 17, 1, 1.5),
    # Categories and side-bar groups.
    'category/login': lambda: person(),
    'category/credit-card': lambda: card(),
    'category/finance': lambda: dollar(),
    'category/computer': lambda: monitor(),
    'category/license': lambda: certificate(),
    'category/password': lambda: key_shape(),
    'category/secure-note': lambda: note(),
    'category/tag': lambda: tag_shape(),
    'category/travel': lambda: suitcase(),
    'category/miscellaneous': lambda: (frame(3, 3, 7.5, 7.5, 1.5, 1.8) + frame(13.5, 3, 7.5, 7.5, 1.5, 1.8)
                                       + frame(3, 13.5, 7.5, 7.5, 1.5, 1.8) + frame(13.5, 13.5, 7.5, 7.5, 1.5, 1.8)),
    'category/home': lambda: house(),
    'category/favorites': lambda: line(*(star(12, 12.5, 9.5, 4.3) + [star(12, 12.5, 9.5, 4.3)[0]]), w=1.8),
    'category/lock': lambda: padlock(),
    'category/cloud': lambda: cloud_path_shapes(),
    'category/insurance-policy': lambda: shield() + line((12, 7.5), (12, 16.5)) + line((7.5, 12), (16.5, 12)),
    'category/device': lambda: phone_device(),
    'category/mail': lambda: envelope(),
    'category/identity': lambda: frame(2, 4.5, 20, 15, 2) + person(8, 12.5, 0.55) + line((13, 10), (19, 10)) + line((13, 14), (17, 14)),
    'category/bank': lambda: bank(),
    'category/building': lambda: building(),
    'category/car': lambda: car(),
    'category/gmail': lambda: frame(2, 5, 20, 14, 2) + line((3, 6.5), (12, 13.5), (21, 6.5), w=2.5),
    'category/location': lambda: pin_location(),
    'category/database': lambda: database(),
    'category/medical': lambda: medical(),
    'category/wallet': lambda: wallet(),
    'category/wireless': lambda: wifi(),
    'category/imported': lambda: (line((12, 3), (12, 14)) + line((7.5, 9.5), (12, 14), (16.5, 9.5))
                                  + line((4, 14), (4, 20), (20, 20), (20, 14))),
    'category/stocks': lambda: chart(),
    'category/all-vaults': lambda: (frame(2, 9, 13, 12, 1.5, 1.8) + line((6, 9), (6, 5), (19, 5), (19, 17), (15, 17), w=1.8)
                                    + line((10, 5), (10, 2), (22, 2), (22, 13), (19, 13), w=1.5)),
    'category/weak': lambda: box(3, 15, 4, 6, 1) + frame(10, 10, 4, 11, 1, 1.5) + frame(17, 4, 4, 17, 1, 1.5),
    'category/identical': lambda: frame(8, 8, 13, 13, 1.5) + frame(3, 3, 13, 13, 1.5),
    'category/old': lambda: (line((6, 3), (18, 3)) + line((6, 21), (18, 21)) + line((7, 3), (7, 6), (17, 18), (17, 21))
                             + line((17, 3), (17, 6), (7, 18), (7, 21))),
    'category/expired': lambda: clock(),
    'category/totp': lambda: clock(12, 13, 8) + line((9.5, 2.5), (14.5, 2.5)) + line((19, 5.5), (20.5, 7)),
    'category/attachment': lambda: (line((16.5, 7), (8.5, 15)) + arc(10.5, 17, 2.8, 135, 315, 2)
                                    + line((8.5, 15.2), (16, 7.7)) + arc(16.5, 9.5, 3.5, -135, 45, 2)
                                    + line((19, 12), (11, 20))),
    'category/trash': lambda: trash(),
    'category/watch': lambda: watch(),
    'category/archive': lambda: archive_box(),
    'category/empty-trash': lambda: (line((4, 6), (20, 6)) + line((9, 6), (9.5, 3.5), (14.5, 3.5), (15, 6))
                                     + line((6, 6), (7, 21), (17, 21), (18, 6))),
    'category/uncategorized': lambda: (frame(3, 3, 18, 18, 3) + arc(12, 9.5, 3, 180, 405, 2) + line((12, 12.5), (12, 14))
                                       + disc(12, 17.2, 1.3)),
    'category/exclude': lambda: ring(12, 12, 9) + line((5.6, 5.6), (18.4, 18.4)),
    'category/pwned': lambda: warning_triangle(),
    'category/2fa': lambda: letters_2fa(),
    'category/breached': lambda: shield() + line((12, 7), (12, 12.5)) + disc(12, 16, 1.4),
}


def svg(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24">' + body + '</svg>\n')


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'images')
    names = sorted(DRAWINGS)
    for name in names:
        path = os.path.join(root, name + '.svg')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as out:
            out.write(svg(DRAWINGS[name]()))
    begin, end = '    <!-- interface icons: tools/fonticons/make_fonticons.py -->', '    <!-- end of interface icons -->'
    block = [begin, '    <qresource prefix="/images">']
    block += ['        <file alias="%s.svg">../resources/images/%s.svg</file>' % (n, n) for n in names]
    block += ['    </qresource>', end]
    qrc_path = os.path.join(root, '..', '..', 'qml', 'qml.qrc')
    with open(qrc_path) as qrc:
        text = qrc.read()
    if begin in text:
        text = text[:text.index(begin)] + '\n'.join(block) + text[text.index(end) + len(end):]
    else:
        text = text.replace('</RCC>', '\n'.join(block) + '\n</RCC>')
    with open(qrc_path, 'w') as qrc:
        qrc.write(text)

if __name__ == '__main__':
    main()
