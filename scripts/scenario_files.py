"""The input files of a run, written as text (for scripts/make-example and scripts/bench).

Each function returns lines without line ends; write() joins them with LF. The layouts
are those velmo reads: parameter, site table and fort.4 lines of "%8.3f" fields;
spectrum records (fort.1) with the header "(I5,F10.6,I5)"; waveform records (fort.2)
with the header "(4I8,F15.8)", the title "(20A4)", IHEAD "(10I8)" and RHEAD and the
samples "(5F15.8)". Titles are padded or cut to 80 characters.
"""

DT = 0.01                    # s, sampling interval of the records
NHALF = 16385                # values of a spectrum record, zero to Nyquist
DFREC = 1.0 / (32768 * DT)   # Hz, frequency step of a spectrum record


def f8(x):
    return "%8.3f" % x


def f8_fields(values):
    """"%8.3f" fields side by side: a parameter, fort.3 or fort.4 line."""
    return "".join(f8(v) for v in values)


def value_lines(values):
    """The values in "(5F15.8)" lines, five to a line."""
    return ["".join("%15.8f" % v for v in values[i:i + 5]) for i in range(0, len(values), 5)]


def title(text):
    return text.ljust(80)[:80]


def spectrum_record(number, values, text, dfrec=DFREC):
    """A spectrum record: header (number, DFREC, NFREC = len(values)), title, values."""
    return ["%5d%10.6f%5d" % (number, dfrec, len(values)), title(text)] + value_lines(values)


def waveform_record(ihd2, ihd4, samples, text, ihead, rhead, dt=DT, ihd1=0):
    """A waveform record: header (IHD1, IHD2, NDATA = len(samples), IHD4, DTREC), title,
    the 20 IHEAD integers, the 20 RHEAD values and the samples."""
    lines = ["%8d%8d%8d%8d%15.8f" % (ihd1, ihd2, len(samples), ihd4, dt), title(text)]
    lines += ["".join("%8d" % v for v in ihead[i:i + 10]) for i in (0, 10)]
    return lines + value_lines(rhead) + value_lines(samples)


def write(path, lines):
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
