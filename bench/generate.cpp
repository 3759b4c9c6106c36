// Writes a source-dialect include file of about the asked size, in one of
// three profiles; the same profile and size always give the same bytes.
//
// Usage: qconv_generate [real|short|mixed] MEGABYTES > file.inc
// - real (the default): the shape of real include files, about 30 bytes a
//   line: 65 % equates, nearly all with an H'..' constant, 18 % blank lines,
//   14 % comment lines, 3 % code with a comment, 1.4 % __badram and
//   __maxram, 0.2 % #define, one line in 2,300 longer than 127 characters;
//   LF line ends.
// - short: the same mix in lines of about 10 bytes.
// - mixed: the first benchmark input: equates with hexadecimal constants,
//   comment blocks, directive and conditional lines, #define lines,
//   __badram ranges, many lines over 127 characters, and mostly CR LF line
//   ends with some LF ones.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fills a buffer with random lines and writes it out in chunks until the asked size is reached.
// main picks one of three line writers by profile and calls it through a pointer; the writers
// append whole lines to the shared buffer and never print. Every choice they make is a draw from
// this one state, which starts from a fixed seed. A draw added, dropped or moved therefore shifts
// the choices that follow it, and with them the benchmark input.
std::uint32_t state = 12345;

std::uint32_t next_random()
{
    // The shifts work on 32 unsigned bits, so what overflows is dropped. Each step can be undone,
    // so a state that is not zero never becomes zero; from zero it could never leave.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::uint32_t below(std::uint32_t n)
{
    // Gives 0 to n - 1; n must not be zero, since the remainder would then be undefined.
    return next_random() % n;
}

const char* const words[] = {"STATUS", "PORTA",  "TRISB",  "INTCON", "OPTION_REG", "TMR0",  "PCLATH", "FSR",
                             "EEDATA", "EECON1", "ADCON0", "ADRESH", "CCPR1L",     "T1CON", "SSPBUF", "RCSTA"};
const char* const remarks[] = {"bank select bits",           "if set, the timer runs", "see the data sheet",
                               "list of unimplemented bits", "reserved - do not use",  "end of the register map"};

// The length is deduced from the array, so a table can grow without a count to update, though its
// new length changes what is picked.
template <std::size_t N>
const char* pick(const char* const (&table)[N])
{
    return table[below(N)];
}

void line(std::string& out, const std::string& text)
{
    out += text;
    // One line in eight ends in LF alone, the others in CR LF. Only the mixed profile writes
    // through here; the other writers add their own LF.
    out += below(8) == 0 ? "\n" : "\r\n";
}

void equate(std::string& out)
{
    char text[160];
    const char* equ = below(4) == 0 ? "equ" : "EQU";
    // A third of these equates carry a remark. The star takes its width from an int argument and
    // pads the empty string to it, which puts 4 to 11 spaces before the directive.
    if (below(3) == 0)
        std::snprintf(text, sizeof text, "%s_%u%*s%s  H'%04X'          ; %s", pick(words), below(64),
                      static_cast<int>(4 + below(8)), "", equ, below(0x10000), pick(remarks));
    else
        std::snprintf(text, sizeof text, "%s_%u%*s%s  H'%04X'", pick(words), below(64), static_cast<int>(4 + below(8)),
                      "", equ, below(0x10000));
    line(out, text);
}

void block(std::string& out)
{
    char text[200];
    // Cases 0 to 6 have one chance in nine each; 7 and 8 fall to the default, so a blank line
    // comes twice as often as any other block.
    switch (below(9)) {
    case 0:
        line(out, ";==========================================================================");
        std::snprintf(text, sizeof text, ";       %s definitions", pick(words));
        line(out, text);
        line(out, ";==========================================================================");
        break;
    case 1:
        line(out, "        LIST");
        line(out, "        NOLIST");
        break;
    case 2:
        // The conditional is written whole, from its opening line to ENDIF, so conditionals in the
        // mixed profile are balanced.
        std::snprintf(text, sizeof text, "        IFNDEF __%s", pick(words));
        line(out, text);
        line(out, "           MESSG \"Processor-header file mismatch.  Verify selected processor.\"");
        line(out, "        ENDIF");
        break;
    case 3:
        std::snprintf(text, sizeof text, "#define %s_BIT   H'%02X'", pick(words), below(256));
        line(out, text);
        std::snprintf(text, sizeof text, "#undefine %s_OLD", pick(words));
        line(out, text);
        break;
    case 4:
        std::snprintf(text, sizeof text, "        __BADRAM H'%02X'-H'%02X', H'%02X'-H'%02X'   ; %s", below(128),
                      below(128), below(256), below(256), pick(remarks));
        line(out, text);
        std::snprintf(text, sizeof text, "        __MAXRAM H'%03X'", below(4096));
        line(out, text);
        break;
    case 5: {
        // Longer than one piece of 127 characters.
        std::string long_comment = "; ";
        // The limit is drawn anew at each test, so the length varies from line to line. The loop
        // cannot stop below 130 characters, and whole remarks are added without a cut at the end.
        while (long_comment.size() < 130 + below(60)) {
            long_comment += pick(remarks);
            long_comment += ", ";
        }
        line(out, long_comment);
        break;
    }
    case 6:
        std::snprintf(text, sizeof text, "        ifdef %s      ; if debugging", pick(words));
        line(out, text);
        line(out, "        else");
        line(out, "        endif");
        break;
    default:
        line(out, "");
        break;
    }
}

// One line of real-looking include text, LF ended. Shapes and shares as
// counted in real files; names and values vary.
const char* const field_names[] = {"ADON",   "GO_NOT_DONE", "CHS0", "TMR1ON", "T1CKPS0", "RBIF",
                                   "INTE",   "PEIE",        "C",    "DC",     "Z",       "NOT_PD",
                                   "NOT_TO", "RP0",         "RP1",  "IRP",    "TRISA0",  "RA5"};
const char* const comment_lines[] = {
    ";----- Register Files -----------------------------------------------------",
    ";----- STATUS Bits --------------------------------------------------------",
    ";",
    "; The processor header file",
    ";==========================================================================",
    ";       Verify selected processor",
    "; Bank 1 registers",
};

void real_line(std::string& out)
{
    char text[256];
    // The roll counts in hundredths of a percent and the limits below are cumulative: blank lines
    // take 6500 to 8299, which is 1800 of 10000 or 18 %. Moving one limit changes the shares on
    // both sides of it.
    const std::uint32_t roll = below(10000);
    if (roll < 6500) {  // an equate, nearly always with a constant; some with a comment
        const char* equ = below(20) == 0 ? "equ" : "EQU";
        const int pad = static_cast<int>(3 + below(16));
        // Within the 6500 equates, 6180 have a joined name and a constant, 280 a remark as well,
        // and the last 40 a decimal value from 0 to 7.
        if (roll < 6180)
            std::snprintf(text, sizeof text, "%s_%s%*s%s H'%04X'", pick(words), pick(field_names), pad, "", equ,
                          below(0x10000));
        else if (roll < 6460)
            std::snprintf(text, sizeof text, "%s%*s%s H'%04X'     ; %s", pick(field_names), pad, "", equ,
                          below(0x10000), pick(remarks));
        else
            std::snprintf(text, sizeof text, "%s%*s%s %u", pick(field_names), pad, "", equ, below(8));
    } else if (roll < 8300) {
        // Empty text still gets the LF at the end of the function, which makes the blank line.
        text[0] = '\0';
    } else if (roll < 9700) {
        // The whole-number product is 322. Comments are 14 % of the lines, so one comment in 322
        // is one line in 2,300 overall; if the comment share changes, the 14 must follow.
        if (below(2300 * 14 / 100) == 0) {  // one line in 2,300 is long, and every long one a comment
            std::string long_comment = "; ";
            // Drawn once, before the loop, for an exact length from 128 to 187, always above 127.
            const std::size_t length = 128 + below(60);
            while (long_comment.size() < length) {
                long_comment += pick(remarks);
                long_comment += ", ";
            }
            // The loop leaves at least this many characters, so the resize only cuts and never
            // pads with NULs.
            long_comment.resize(length);
            out += long_comment;
            out += '\n';
            // The line and its LF are already in the buffer; going on would append text, which was
            // not filled on this path.
            return;
        }
        std::snprintf(text, sizeof text, "%s", pick(comment_lines));
    } else if (roll < 9840) {
        if (below(3) == 0)
            std::snprintf(text, sizeof text, "        __MAXRAM H'%03X'", below(4096));
        else
            std::snprintf(text, sizeof text, "        __BADRAM H'%02X'-H'%02X'", below(256), below(256));
    } else if (roll < 9860) {
        std::snprintf(text, sizeof text, "#define %s_BIT H'%02X'", pick(field_names), below(256));
    } else {
        // Each entry is drawn alone and with equal chance, so unlike in the mixed profile an
        // opening conditional need not meet its end.
        const char* const code[] = {"        LIST",
                                    "        NOLIST",
                                    "        IFNDEF __QX18",
                                    "        ENDIF",
                                    "        MESSG \"Processor-header file mismatch.  Verify selected processor.\"",
                                    "        ifdef DEBUG  ; if debugging",
                                    "        else",
                                    "        endif"};
        std::snprintf(text, sizeof text, "%s", pick(code));
    }
    out += text;
    out += '\n';
}

// The same mix, in lines of about ten bytes.
void short_line(std::string& out)
{
    char text[64];
    const std::uint32_t roll = below(10000);
    const char letter = static_cast<char>('A' + below(26));
    // The limits repeat those of real_line and must change together with them for the two mixes to
    // stay alike. There is no long comment here.
    if (roll < 6500) {
        const char* equ = below(20) == 0 ? "equ" : "EQU";
        if (roll < 6460)
            std::snprintf(text, sizeof text, "%c EQU H'%02X'", letter, below(256));
        else
            std::snprintf(text, sizeof text, "%c %s %u", letter, equ, below(8));
    } else if (roll < 8300) {
        text[0] = '\0';
    } else if (roll < 9700) {
        std::snprintf(text, sizeof text, "; %c bit %u", letter, below(8));
    } else if (roll < 9840) {
        std::snprintf(text, sizeof text, "__BADRAM %X-%X", below(16), below(16));
    } else if (roll < 9860) {
        std::snprintf(text, sizeof text, "#define %c", letter);
    } else {
        const char* const code[] = {" LIST", " NOLIST", " ENDIF", " else", " endif", " if X"};
        std::snprintf(text, sizeof text, "%s", pick(code));
    }
    out += text;
    out += '\n';
}

void mixed_lines(std::string& out)
{
    // One call adds 50 entries, about 70 % of them equates. A block is one to three lines, so a
    // call gives 50 to 150 lines.
    for (int i = 0; i < 50; ++i) {
        if (below(10) < 7)
            equate(out);
        else
            block(out);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The default serves the call with a size alone. An unknown profile name also leaves it in
    // place, which the usage check below relies on.
    void (*lines)(std::string&) = real_line;
    if (argc == 3 && std::strcmp(argv[1], "real") == 0)
        lines = real_line;
    else if (argc == 3 && std::strcmp(argv[1], "short") == 0)
        lines = short_line;
    else if (argc == 3 && std::strcmp(argv[1], "mixed") == 0)
        lines = mixed_lines;
    char* end = nullptr;
    const double megabytes = argc >= 2 ? std::strtod(argv[argc - 1], &end) : 0;
    // The order matters: without arguments end is still null, and the count test stops the
    // evaluation before it is read. Text without a number, or with anything after it, is refused;
    // zero is accepted and writes nothing.
    if (argc < 2 || argc > 3 || end == argv[argc - 1] || *end != '\0' || megabytes < 0 ||
        (argc == 3 && lines == real_line && std::strcmp(argv[1], "real") != 0)) {
        std::fputs("usage: qconv_generate [real|short|mixed] MEGABYTES\n", stderr);
        return 2;
    }
    // Fractions are allowed: 0.5 gives 524288 bytes.
    const auto target = static_cast<std::size_t>(megabytes * 1048576.0);
    std::string out;
    out.reserve(1 << 20);
    std::size_t written = 0;
    // Output goes in chunks of at least 64 KiB that end on a whole line, so the size is rounded
    // up: 0.1 asks for 104857 bytes and gets two chunks, a little over 131072.
    while (written < target) {
        while (out.size() < (1 << 16))
            lines(out);
        std::fwrite(out.data(), 1, out.size(), stdout);
        written += out.size();
        out.clear();
    }
    // Closing flushes what stdio still holds, so a failure of that last write shows in the exit
    // status.
    return std::fclose(stdout) == 0 ? 0 : 1;
}
