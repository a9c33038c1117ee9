"""Reads binary PPM pictures (P6, 8 bits a channel), as xwdtopnm with pamdepth and grim write them,
for the test scripts that look at screenshots."""


def read_ppm(path):
    """Returns (width, height, rgb bytes)."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        # A screenshot that failed leaves a short file: say so rather than read past its end.
        assert pos < len(data), "%s: not a whole PPM header (%d bytes)" % (path, len(data))
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM: %r" % fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]
