# Reading a reel with an independent decoder (Debian's python3-pil), as the reel tests need it.
"""Frames of an animated PNG as LCD pictures (43 strings of 160 '#' or '.'), with durations."""

from PIL import Image

LCD_WIDTH, LCD_HEIGHT = 160, 43


def lcd_rows(picture, scale):
    """The picture's LCD pixels; each scale x scale block must be of one value."""
    grey = picture.convert('L')
    if grey.size != (LCD_WIDTH * scale, LCD_HEIGHT * scale):
        raise AssertionError(f'a frame of {grey.size}, not {LCD_WIDTH * scale} x {LCD_HEIGHT * scale}')
    pixels = grey.load()
    rows = []
    for y in range(LCD_HEIGHT):
        row = ''
        for x in range(LCD_WIDTH):
            block = {pixels[x * scale + dx, y * scale + dy] for dx in range(scale) for dy in range(scale)}
            if len(block) != 1:
                raise AssertionError(f'LCD pixel {x},{y} is not one colour: {sorted(block)}')
            row += '#' if block.pop() > 127 else '.'
        rows.append(row)
    return tuple(rows)


def frames(path, scale=4):
    """[(rows, duration in ms)] for every frame, as the decoder composes them."""
    with Image.open(path) as reel:
        if reel.format != 'PNG':
            raise AssertionError(f'{path} is {reel.format}, not PNG')
        result = []
        for index in range(getattr(reel, 'n_frames', 1)):
            reel.seek(index)
            result.append((lcd_rows(reel, scale), reel.info.get('duration', 0)))
        return result


def merged(decoded):
    """Consecutive frames of the same picture as one, their durations added."""
    out = []
    for rows, duration in decoded:
        if out and out[-1][0] == rows:
            out[-1] = (rows, out[-1][1] + duration)
        else:
            out.append((rows, duration))
    return out
