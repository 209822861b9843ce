#!/usr/bin/env python3
"""Writes the zentactl manual page and its bash completion from zentactl's own help texts.

    zentactl-docs.py ZENTACTL ZENTA-CONFIG READERSIM VERSION OUTDIR

runs "ZENTACTL --help" and "ZENTACTL VERB --help" for every verb the first one lists, and
writes OUTDIR/zentactl.1 (troff, man section 1) and OUTDIR/zentactl.bash; the manual pages of
the window and of the simulator (zenta-config.1, readersim.1) hold their --help texts. The build runs it
after linking zentactl, so a new verb or option reaches the manual and the completion without
anyone editing either.
"""
import datetime
import gzip
import os
import re
import subprocess
import sys


def run_help(exe, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
    out = subprocess.run([exe, *args, "--help"], capture_output=True, text=True, env=env, timeout=30)
    if out.returncode != 0:
        sys.exit(f"Error: '{exe} {' '.join(args)} --help' ended with {out.returncode}: {out.stderr.strip()}")
    return out.stdout


def sections(text):
    """Splits a help text into (heading, lines) blocks; the block before the first heading has
    the heading None. A heading is an unindented line ending in ':'."""
    blocks = [(None, [])]
    for line in text.splitlines():
        if line and not line[0].isspace() and line.endswith(":") and not line.startswith("Usage:"):
            blocks.append((line[:-1], []))
        else:
            blocks[-1][1].append(line)
    return blocks


def entries(lines):
    """Two-column entries ("  -o, --output <F>   Text...") with their continuation lines."""
    result = []
    column = None
    for line in lines:
        if not line.strip():
            continue
        if not line[0].isspace():
            break  # the text after the table
        m = re.match(r"^  (\S.*?)(\s{2,})(\S.*)$", line)
        if m and (column is None or len(line) - len(line.lstrip()) < column):
            column = len(m.group(1)) + len(m.group(2)) + 2
            result.append([m.group(1), m.group(3)])
        elif m is None and re.match(r"^  \S", line) and (column is None or not line.startswith(" " * column)):
            result.append([line.strip(), ""])
            column = None
        elif result:
            result[-1][1] = (result[-1][1] + " " + line.strip()).strip()
    return result


def tail(lines):
    """The unindented text after a table, without the exit-code line (the manual has a section
    for it)."""
    for i, line in enumerate(lines):
        if line.strip() and not line[0].isspace():
            return [l for l in lines[i:] if not l.startswith("Exit codes:")]
    return []


def verbs_of(top):
    for heading, lines in sections(top):
        if heading == "Verbs":
            return [(name, text) for name, text in entries(lines)]
    sys.exit("Error: zentactl --help lists no verbs")


def esc(text):
    """Text for troff: backslashes doubled, hyphens of options literal, no control line."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def paragraph_lines(lines):
    out = []
    for line in lines:
        if not line.strip():
            out.append(".PP")
        else:
            out.append(esc(line.strip()))
    return out


def page_date():
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return datetime.datetime.utcfromtimestamp(int(os.environ["SOURCE_DATE_EPOCH"])).date().isoformat()
    return datetime.date.today().isoformat()


def man_page(exe, version, top, verbs):
    date = page_date()
    out = [
        '.\\" Generated from the help texts of zentactl; edit those, not this file.',
        f'.TH ZENTACTL 1 "{date}" "zentactl {esc(version)}" "User Commands"',
        ".SH NAME",
        "zentactl \\- command-line front end of the ZENTA configuration tool",
        ".SH SYNOPSIS",
        ".B zentactl",
        ".I VERB",
        "[\\fIoptions\\fR] [\\fIarguments\\fR]",
        ".SH DESCRIPTION",
        "zentactl reads, sends, identifies and inspects ORVAN card readers over a serial port, "
        "and converts configuration documents, without the configuration tool's window. "
        "Results go to standard output, messages to standard error.",
        ".PP",
        "\\fBzentactl\\fR \\fIVERB\\fR \\fB\\-\\-help\\fR describes a verb and its options.",
        ".SH VERBS",
    ]
    for name, summary in verbs:
        out += [".TP", f"\\fB{esc(name)}\\fR", esc(summary)]
    exit_line = ""
    for name, _ in verbs:
        help_text = run_help(exe, name)
        out += [f".SH {esc(name.upper())}"]
        for heading, lines in sections(help_text):
            if heading is None:
                body = [l for l in lines if not l.startswith("Exit codes:")]
                if body and body[0].startswith("Usage:"):
                    usage = body.pop(0)[len("Usage:"):].strip()
                    out += [".B " + esc(usage), ".PP"]
                out += paragraph_lines(body)
            elif heading in ("Options", "Arguments", "Verbs", "Commands", "Exit codes"):
                out += [f".SS {esc(heading)}"]
                for term, text in entries(lines):
                    out += [".TP", f"\\fB{esc(term)}\\fR", esc(text)]
                rest = tail(lines)
                if rest:
                    out += [".PP"] + paragraph_lines(rest)
            else:
                out += [f".SS {esc(heading)}"] + paragraph_lines(lines)
        for line in help_text.splitlines():
            if line.startswith("Exit codes:"):
                exit_line = line[len("Exit codes:"):].strip()
    for heading, lines in sections(top):
        for line in lines:
            if line.startswith("Exit codes:"):
                exit_line = line[len("Exit codes:"):].strip()
    if exit_line:
        out += [".SH EXIT STATUS", esc(exit_line)]
    out += [
        ".SH FILES",
        ".TP",
        "\\fI~/.local/share/ORVAN/ZENTA configuration tool/\\fR",
        "The configuration tool's working document and settings (not used by zentactl).",
        ".SH NOTES",
        "Serial ports belong to the group \\fBdialout\\fR; a user who is not a member cannot open "
        "them (\\fBsudo usermod \\-aG dialout\\fR \\fIuser\\fR, then log in again).",
        ".SH SEE ALSO",
        ".BR zenta\\-config (1),",
        ".BR readersim (1)",
        "",
    ]
    return "\n".join(out)


def plain_page(exe, version, summary):
    """A manual page that holds a program's --help text as it stands."""
    name = os.path.basename(exe)
    text = run_help(exe)
    out = [
        f'.\\" Generated from the help text of {name}; edit that, not this file.',
        f'.TH {esc(name.upper())} 1 "{page_date()}" "{esc(name)} {esc(version)}" "User Commands"',
        ".SH NAME",
        f"{esc(name)} \\- {esc(summary)}",
        ".SH DESCRIPTION",
        ".nf",
    ] + [esc(line) if line.strip() else "" for line in text.splitlines()] + [
        ".fi",
        ".SH SEE ALSO",
        ".BR zentactl (1)",
        "",
    ]
    return "\n".join(out)


def completion(exe, verbs):
    cases = []
    for name, _ in verbs:
        help_text = run_help(exe, name)
        options = []
        values = {}
        baud_rates = "1200 2400 9600 19200 38400 57600 115200"
        for heading, lines in sections(help_text):
            if heading != "Options":
                continue
            for term, text in entries(lines):
                arg = re.search(r"<([^>]*)>", term)
                for opt in re.findall(r"(--?[A-Za-z0-9][-A-Za-z0-9]*)", term.split("<")[0]):
                    options.append(opt)
                    if arg:
                        values[opt] = arg.group(1)
                    if opt == "--baud":
                        # The rates the help names, before "(default ...)".
                        rates = re.findall(r"\b\d{3,}\b", text.split("(")[0])
                        baud_rates = " ".join(rates) if rates else baud_rates
        value_cases = []
        for opt, arg in values.items():
            if "|" in arg:
                words = " ".join(arg.split("|"))
                value_cases.append(f'            {opt}) COMPREPLY=($(compgen -W "{words}" -- "$cur")); return ;;')
            elif opt == "--port":
                value_cases.append(f'            {opt}) COMPREPLY=($(compgen -W "$(ls /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* 2>/dev/null)" -- "$cur")); return ;;')
            elif opt == "--baud":
                value_cases.append(f'            {opt}) COMPREPLY=($(compgen -W "{baud_rates}" -- "$cur")); return ;;')
            elif re.search(r"FILE|DIR", arg):
                value_cases.append(f'            {opt}) COMPREPLY=($(compgen -f -- "$cur")); return ;;')
            else:
                value_cases.append(f"            {opt}) return ;;")
        cases.append(
            f"        {name})\n"
            f'            case "$prev" in\n' + "\n".join(value_cases) + ("\n" if value_cases else "") +
            f"            esac\n"
            f'            opts="{" ".join(options)}" ;;'
        )
    verb_words = " ".join(name for name, _ in verbs)
    return f"""# bash completion for zentactl; generated from its help texts.
_zentactl()
{{
    local cur prev verb opts
    cur=${{COMP_WORDS[COMP_CWORD]}}
    prev=${{COMP_WORDS[COMP_CWORD-1]}}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "{verb_words} --help --version" -- "$cur"))
        return
    fi
    verb=${{COMP_WORDS[1]}}
    opts=""
    case "$verb" in
{chr(10).join(cases)}
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}}
complete -o filenames -F _zentactl zentactl
"""


def main():
    if len(sys.argv) != 6:
        sys.exit("Usage: zentactl-docs.py ZENTACTL ZENTA-CONFIG READERSIM VERSION OUTDIR")
    exe, gui, sim, version, outdir = sys.argv[1:]
    top = run_help(exe)
    verbs = verbs_of(top)
    os.makedirs(outdir, exist_ok=True)
    pages = (
        ("zentactl.1", man_page(exe, version, top, verbs)),
        ("zentactl.bash", completion(exe, verbs)),
        ("zenta-config.1", plain_page(gui, version, "set up ORVAN card readers over a serial port")),
        ("readersim.1", plain_page(sim, version, "simulated ORVAN card reader on a pseudo-terminal")),
    )
    for name, text in pages:
        path = os.path.join(outdir, name)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".tmp", path)
        if name.endswith(".1"):
            # Installed compressed, as Debian keeps its manual pages; mtime 0 keeps it reproducible.
            with open(path + ".gz.tmp", "wb") as raw:
                with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as z:
                    z.write(text.encode("utf-8"))
            os.replace(path + ".gz.tmp", path + ".gz")


if __name__ == "__main__":
    main()
