// FLTK's options without its preferences files (see fltk_options.h).
//
// FLTK 1.3 keeps the options and whether it has read them in two private statics of class Fl,
// and offers no call that sets an option without reading the files first (Fl::option(o, v)
// reads them before it overrides one). An explicit instantiation may name private members, so
// a template instantiated with their addresses hands them over, the one way to reach them
// without changing FLTK's headers.
#include "platform/linux/fltk_options.h"

#include <array>
#include <utility>

#include <FL/Fl.H>

namespace lnx {
namespace {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays): the type of FLTK's own table
using OptionTable = unsigned char[Fl::OPTION_LAST];

struct FltkOptionState {
    OptionTable* options;
    unsigned char* read;
};

FltkOptionState fltkOptionState();

template <OptionTable* Options, unsigned char* Read>
struct FltkOptionAccess {
    friend FltkOptionState fltkOptionState() { return {Options, Read}; }
};
template struct FltkOptionAccess<&Fl::options_, &Fl::options_read_>;

// FLTK's own defaults, as it takes them when no preferences file says otherwise.
using Default = std::pair<Fl::Fl_Option, unsigned char>;
constexpr std::array defaults{
    Default{Fl::OPTION_ARROW_FOCUS, 0},   Default{Fl::OPTION_VISIBLE_FOCUS, 1},
    Default{Fl::OPTION_DND_TEXT, 1},      Default{Fl::OPTION_SHOW_TOOLTIPS, 1},
    Default{Fl::OPTION_FNFC_USES_GTK, 1},
};
// An FLTK with options this table does not know would leave them unset: say so at build time.
static_assert(defaults.size() == Fl::OPTION_LAST);

} // namespace

void settleFltkOptions() {
    const FltkOptionState state = fltkOptionState();
    for (const auto& [option, value] : defaults) {
        (*state.options)[option] = value;
    }
    *state.read = 1;
}

} // namespace lnx
