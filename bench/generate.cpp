// Writes a realistic source-dialect include file of about the asked size.
//
// Usage: qconv_generate MEGABYTES > file.inc
// The mix: equates with hexadecimal constants, comment blocks, directive and
// conditional lines, #define lines, __badram ranges, some lines over 127
// characters, and mostly CR LF line ends with some LF ones. The same size
// always gives the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint32_t state = 12345;

std::uint32_t next_random()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::uint32_t below(std::uint32_t n)
{
    return next_random() % n;
}

const char* const words[] = {"STATUS", "PORTA",  "TRISB",  "INTCON", "OPTION_REG", "TMR0",  "PCLATH", "FSR",
                             "EEDATA", "EECON1", "ADCON0", "ADRESH", "CCPR1L",     "T1CON", "SSPBUF", "RCSTA"};
const char* const remarks[] = {"bank select bits",           "if set, the timer runs", "see the data sheet",
                               "list of unimplemented bits", "reserved - do not use",  "end of the register map"};

template <std::size_t N>
const char* pick(const char* const (&table)[N])
{
    return table[below(N)];
}

void line(std::string& out, const std::string& text)
{
    out += text;
    out += below(8) == 0 ? "\n" : "\r\n";
}

void equate(std::string& out)
{
    char text[160];
    const char* equ = below(4) == 0 ? "equ" : "EQU";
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: qconv_generate MEGABYTES\n", stderr);
        return 2;
    }
    const std::size_t target = static_cast<std::size_t>(std::strtod(argv[1], nullptr) * 1048576.0);
    std::string out;
    out.reserve(1 << 20);
    std::size_t written = 0;
    while (written < target) {
        for (int i = 0; i < 50; ++i) {
            if (below(10) < 7)
                equate(out);
            else
                block(out);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        written += out.size();
        out.clear();
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
