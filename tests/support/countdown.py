"""The invitation's countdown as the tests read it: the body's grid, the date line whose digits are the reference
for reading the count, and the dark blue box of the 800 x 600 view found in a screenshot."""

from support.show import DARK_BLUE

OPENING = 1628946000  # 2021-08-14 13:00:00 UTC
# The body's monospaced grid in the window: size 18 from (50, 200), 9 units a character (half the size), 21 a line.
BODY_LEFT, BODY_TOP, ADVANCE, LINE = 50, 200, 9, 21
DATE_LINE = "Opening event: 2021-08-14 at 15:00 CEST (UTC+2)"
COUNT_COLUMN = len("  (that's in ")


def dark_blue_client(shot):
    """The 800 x 600 box whose top row is all background, or None.

    Found in the picture itself: the window manager's idea of the client's position is off by its frame."""
    row = bytes(DARK_BLUE) * 800
    at = shot.data.find(row)
    while at >= 0 and at % 3:
        at = shot.data.find(row, at + 1)
    if at < 0:
        return None
    x, y = (at // 3) % shot.width, (at // 3) // shot.width
    if y + 600 > shot.height or shot.pixel(x + 799, y + 599) != DARK_BLUE:
        return None
    return (x, y, 800, 600)


def offset(inner, box):
    """A box of the 800 x 600 view where the view stands at box on the screen."""
    return (box[0] + inner[0], box[1] + inner[1]) + tuple(inner[2:])


def cell(shot, box, line, column):
    """The pixels of one character cell of the body, less the rows that the lines above and below reach into."""
    return shot.region((box[0] + BODY_LEFT + ADVANCE * column, box[1] + BODY_TOP + LINE * line + 2, ADVANCE, LINE - 3))
