#!/usr/bin/env python3
"""The wizard's dialog templates and picture as the built program carries them.

Reads templates 103 to 108 and bitmap 101 out of setup.exe with wrestool (an
independent resource reader), parses the standard dialog-template format, and
compares every control with the table below: id, class, rectangle in dialog
units, text, and the style bits that matter.

    dialog_templates.py SETUP_EXE VENDOR_URL
"""
import struct
import subprocess
import sys

WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CLIPSIBLINGS, WS_CLIPCHILDREN = 0x04000000, 0x02000000
WS_CAPTION, WS_BORDER, WS_DLGFRAME = 0x00C00000, 0x00800000, 0x00400000
WS_VSCROLL, WS_HSCROLL, WS_SYSMENU, WS_THICKFRAME = 0x00200000, 0x00100000, 0x00080000, 0x00040000
WS_GROUP, WS_TABSTOP = 0x00020000, 0x00010000
DS_SETFONT, DS_MODALFRAME, DS_CONTROL, DS_CENTER = 0x40, 0x80, 0x400, 0x800
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON, BS_GROUPBOX = 0, 1, 3, 9, 7
BS_MULTILINE, BS_TOP = 0x2000, 0x400
ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_READONLY = 0x4, 0x40, 0x80, 0x800
SS_LEFT, SS_CENTER, SS_BITMAP, SS_ETCHEDHORZ, SS_SUNKEN, SS_NOPREFIX = 0, 1, 0xE, 0x10, 0x1000, 0x80
ATOMS = {0x80: "Button", 0x81: "Edit", 0x82: "Static", 0x83: "ListBox", 0x84: "ScrollBar", 0x85: "ComboBox"}
NONE = 0xFFFF  # the id of a control the program never looks up

PAGE_REQUIRED = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_CONTROL | DS_SETFONT
PAGE_FORBIDDEN = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | DS_MODALFRAME


def control(cid, cls, x, y, w, h, text, kind, on=0, off=0):
    """kind: the control's type (low bits); on/off: style bits that must be set / clear."""
    return dict(id=cid, cls=cls, rect=(x, y, w, h), text=text, kind=kind, on=on, off=off)


def button(cid, x, y, w, h, text, kind, on=0, off=0):
    return control(cid, "Button", x, y, w, h, text, kind, on, off)


def static(cid, x, y, w, h, text, kind=SS_LEFT, on=WS_VISIBLE, off=0):
    return control(cid, "Static", x, y, w, h, text, kind, on, off)


def expected(vendor_url):
    shown_tab, shown = WS_VISIBLE | WS_TABSTOP, WS_VISIBLE
    return {
        103: dict(size=(318, 204), caption="Lumishot Setup",
                  on=WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                  off=WS_CHILD | DS_CONTROL,
                  controls=[
                      button(3, 147, 184, 50, 14, "< &Back", BS_PUSHBUTTON, shown_tab | WS_GROUP),
                      button(1, 202, 184, 50, 14, "&Next >", BS_DEFPUSHBUTTON, shown_tab),
                      button(2, 257, 184, 50, 14, "Cancel", BS_PUSHBUTTON, shown_tab),
                      static(1002, 11, 8, 81, 161, ("ordinal", 101), SS_BITMAP, SS_SUNKEN, WS_VISIBLE),
                      static(NONE, 11, 176, 296, 1, "", SS_ETCHEDHORZ),
                  ]),
        104: dict(size=(313, 174), caption="", on=PAGE_REQUIRED, off=PAGE_FORBIDDEN, controls=[
            control(1000, "Edit", 0, 0, 313, 155, "", 0,
                    shown_tab | ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, ES_AUTOHSCROLL | WS_HSCROLL),
            static(NONE, 2, 160, 306, 10, "Do you accept this agreement?"),
        ]),
        105: dict(size=(217, 161), caption="", on=PAGE_REQUIRED, off=PAGE_FORBIDDEN, controls=[
            static(NONE, 5, 0, 207, 28,
                   "Welcome to Lumishot Setup! This program will install Lumishot on your computer."),
            static(NONE, 5, 32, 207, 18,
                   'Please click the "Next >" button to continue setup, or "Cancel" button to abort.'),
            static(1003, 18, 72, 191, 25, ("version lines",)),
            static(NONE, 18, 100, 191, 10, vendor_url),
        ]),
        106: dict(size=(217, 163), caption="", on=PAGE_REQUIRED, off=PAGE_FORBIDDEN, controls=[
            static(NONE, 5, 0, 207, 10, "Please select how to install Lumishot:"),
            button(1001, 8, 12, 205, 9, "Install for the Current User only", BS_AUTORADIOBUTTON,
                   shown_tab | WS_GROUP),
            button(1002, 8, 23, 205, 29,
                   "Install for All Users of this computer (you should be an Administrator to install that way)",
                   BS_AUTORADIOBUTTON, shown | BS_MULTILINE | BS_TOP, WS_GROUP),
            static(NONE, 5, 71, 207, 10, "Setup will install Lumishot into the following folder."),
            static(1006, 5, 83, 205, 27,
                   "To install into a different folder, Click Browse, and select another one."),
            button(NONE, 5, 111, 207, 51, "Destination Folder", BS_GROUPBOX, shown),
            static(1013, 11, 122, 197, 17, "Static", SS_LEFT, WS_VISIBLE | SS_NOPREFIX),
            button(1005, 134, 141, 71, 16, "B&rowse...", BS_PUSHBUTTON, shown_tab),
        ]),
        107: dict(size=(217, 163), caption="", on=PAGE_REQUIRED, off=PAGE_FORBIDDEN, controls=[
            static(NONE, 5, 28, 207, 17,
                   "Enter the name of the Program Manager group to add Lumishot icons to:"),
            button(1008, 5, 88, 207, 10, "Auto-start Lumishot when Windows starts", BS_AUTOCHECKBOX, shown_tab),
            button(1009, 5, 99, 207, 10, "Add Lumishot icon to the desktop", BS_AUTOCHECKBOX, shown_tab),
            control(1000, "Edit", 3, 48, 211, 12, "", 0, shown_tab | WS_BORDER | ES_AUTOHSCROLL,
                    ES_MULTILINE | ES_READONLY),
        ]),
        108: dict(size=(217, 163), caption="", on=PAGE_REQUIRED, off=PAGE_FORBIDDEN, controls=[
            static(1010, 5, 0, 207, 16, "You are now ready to install Lumishot."),
            static(1011, 5, 19, 207, 28,
                   "Press the Next button to begin the installation or the Back button to change your selections."),
            static(1009, 5, 80, 207, 20, "Installing Lumishot, please wait...", SS_CENTER, 0, WS_VISIBLE),
            button(1012, 5, 66, 206, 11, "Run Lumishot", BS_AUTOCHECKBOX, WS_TABSTOP, WS_VISIBLE),
        ]),
    }


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values

    def text(self):
        end = self.pos
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        value = self.data[self.pos:end].decode("utf-16-le")
        self.pos = end + 2
        return value

    def name_or_ordinal(self):
        (first,) = struct.unpack_from("<H", self.data, self.pos)
        if first == 0xFFFF:
            self.pos += 2
            return ("ordinal", self.take("H")[0])
        return self.text()

    def align(self):
        self.pos = (self.pos + 3) & ~3


def parse(data):
    r = Reader(data)
    if struct.unpack_from("<HH", data, 0) == (1, 0xFFFF):
        raise SystemExit("an extended template, not the standard format")
    style, exstyle, count, x, y, cx, cy = r.take("IIHhhhh")
    menu, cls, caption = r.name_or_ordinal(), r.name_or_ordinal(), r.text()
    font = None
    if style & DS_SETFONT:
        (points,) = r.take("H")
        font = (points, r.text())
    items = []
    for _ in range(count):
        r.align()
        cstyle, cex, ix, iy, icx, icy, cid = r.take("IIhhhhH")
        ccls = r.name_or_ordinal()
        if isinstance(ccls, tuple):
            ccls = ATOMS.get(ccls[1], ccls)
        title = r.name_or_ordinal()
        (extra,) = r.take("H")
        r.pos += extra
        items.append(dict(id=cid, cls=ccls, rect=(ix, iy, icx, icy), text=title, style=cstyle))
    return dict(style=style, size=(cx, cy), menu=menu, cls=cls, caption=caption, font=font, controls=items)


def resource(exe, kind, name):
    return subprocess.run(["wrestool", "-x", "--raw", "--type=%d" % kind, "--name=%d" % name, exe],
                          check=True, capture_output=True).stdout


def main():
    exe, vendor_url = sys.argv[1], sys.argv[2]
    failures = []

    def fail(where, what):
        failures.append("%s: %s" % (where, what))

    for number, want in expected(vendor_url).items():
        data = resource(exe, 5, number)
        if not data:
            fail(number, "missing")
            continue
        got = parse(data)
        where = "template %d" % number
        if got["size"] != want["size"]:
            fail(where, "size %s" % (got["size"],))
        if got["caption"] != want["caption"]:
            fail(where, "caption %r" % got["caption"])
        if got["font"] != (8, "MS Sans Serif"):
            fail(where, "font %r" % (got["font"],))
        if got["style"] & want["on"] != want["on"] or got["style"] & want["off"]:
            fail(where, "style %#x" % got["style"])
        if len(got["controls"]) != len(want["controls"]):
            fail(where, "%d controls" % len(got["controls"]))
        for i, (c, w) in enumerate(zip(got["controls"], want["controls"])):
            at = "%s control %d (id %d)" % (where, i, w["id"])
            for field in ("id", "cls", "rect"):
                if c[field] != w[field]:
                    fail(at, "%s %r, not %r" % (field, c[field], w[field]))
            if w["text"] == ("version lines",):
                lines = c["text"].split("\n")
                if len(lines) != 3 or lines[0] != "Lumishot ver. %d.%02d.%02d %s" \
                        or lines[1] != "Orvantic Technology LLC" or not lines[2] or "%" in lines[1] + lines[2]:
                    fail(at, "text %r" % c["text"])
            elif c["text"] != w["text"]:
                fail(at, "text %r" % (c["text"],))
            if not c["style"] & WS_CHILD:
                fail(at, "not a child")
            mask = 0xF if w["cls"] == "Button" else 0x1F if w["cls"] == "Static" else 0
            if mask and c["style"] & mask != w["kind"]:
                fail(at, "type %#x, not %#x" % (c["style"] & mask, w["kind"]))
            if c["style"] & w["on"] != w["on"]:
                fail(at, "style %#x lacks %#x" % (c["style"], w["on"] & ~c["style"]))
            # Tab stops, groups and visibility only where the table gives them.
            off = w["off"] | (~w["on"] & (WS_TABSTOP | WS_VISIBLE))
            if c["style"] & off:
                fail(at, "style %#x has %#x" % (c["style"], c["style"] & off))

    bitmap = resource(exe, 2, 101)
    if len(bitmap) < 40:
        fail("bitmap 101", "missing")
    else:
        size, width, height, planes, bits = struct.unpack_from("<IiiHH", bitmap, 0)
        if (width, abs(height), bits) != (120, 260, 8):
            fail("bitmap 101", "%d x %d at %d bits" % (width, height, bits))

    for f in failures:
        print("FAIL:", f)
    if failures:
        sys.exit(1)
    print("templates 103-108 and bitmap 101 as designed (%d controls)"
          % sum(len(w["controls"]) for w in expected(vendor_url).values()))


if __name__ == "__main__":
    main()
