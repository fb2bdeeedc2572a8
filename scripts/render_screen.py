#!/usr/bin/python3
"""Renders a tmux capture (capture-pane -p -e) of an 80 by 25 pane as a PNG."""
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
# Indexed as the terminal's colour numbers (0 black, 1 red, 2 green, ...).
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def cells(lines):
    """Yields (row, column, char, fg, bg) for every character of the capture."""
    fg, bg, bold = 7, 0, False
    for row, line in enumerate(lines[:25]):
        column = 0
        pos = 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                codes = [int(c) if c else 0 for c in m.group(1).split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bg, bold = 7, 0, False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif 30 <= c <= 37:
                        fg = c - 30
                    elif 90 <= c <= 97:
                        fg = c - 90 + 8
                    elif 40 <= c <= 47:
                        bg = c - 40
                    elif 100 <= c <= 107:
                        bg = c - 100 + 8
                    elif c == 39:
                        fg = 7
                    elif c == 49:
                        bg = 0
                    elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                        value = codes[i + 2]
                        if c == 38:
                            fg = value if value < 16 else 7
                        else:
                            bg = value if value < 16 else 0
                        i += 2
                    i += 1
                pos = m.end()
                continue
            shown = fg + 8 if bold and fg < 8 else fg
            yield row, column, line[pos], shown, bg
            column += 1
            pos += 1


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    font = ImageFont.truetype(FONT, 16)
    left, top, right, bottom = font.getbbox("M")
    width = round(font.getlength("M"))
    height = 20
    image = Image.new("RGB", (80 * width + 16, 25 * height + 16), PALETTE[0])
    draw = ImageDraw.Draw(image)
    for row, column, char, fg, bg in cells(lines):
        x, y = 8 + column * width, 8 + row * height
        if bg:
            draw.rectangle([x, y, x + width - 1, y + height - 1], fill=PALETTE[bg])
        if char != " ":
            draw.text((x, y + 1), char, font=font, fill=PALETTE[fg])
    image.save(target)


if __name__ == "__main__":
    main()
