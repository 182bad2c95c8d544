// What a wlroots compositor must offer (see wlr_globals.h).
#include "platform/linux/input/wlr/wlr_globals.h"

#include <string_view>
#include <vector>

namespace lnx::input::wlr {
namespace {

// create_virtual_pointer_with_output came with version 2: without it absolute motion spans the
// whole layout, not the one output whose pixels the position comes in.
constexpr std::uint32_t virtualPointerWithOutput = 2;

} // namespace

// A version is overwritten if its interface is announced again, while seats and outputs are
// counted, since a compositor may announce several of each. Names not listed here change nothing,
// and a field left at 0 is what fit() and lacking() read as not offered.
void Globals::add(std::string_view interface, std::uint32_t version) {
    if (interface == "zwlr_virtual_pointer_manager_v1") {
        virtualPointer = version;
    } else if (interface == "ext_image_copy_capture_manager_v1") {
        imageCopyCapture = version;
    } else if (interface == "ext_output_image_capture_source_manager_v1") {
        outputCaptureSource = version;
    } else if (interface == "wp_security_context_manager_v1") {
        securityContext = version;
    } else if (interface == "wl_seat") {
        ++seats;
    } else if (interface == "wl_output") {
        ++outputs;
    }
}

// The virtual pointer and image copy capture alone decide whether this is such a compositor at
// all. With a virtual pointer of version 1 and nothing else the answer is lacking, not notWlroots,
// so the user is told what is missing.
Fit fit(const Globals& globals, bool wlrootsDesktop) {
    if (globals.virtualPointer == 0 && globals.imageCopyCapture == 0) {
        return wlrootsDesktop && globals.securityContext == 0 ? Fit::sandboxed : Fit::notWlroots;
    }
    // The fit is read from the refusal's text, so the two cannot disagree: a requirement added to
    // lacking() also stops works.
    return lacking(globals).empty() ? Fit::works : Fit::lacking;
}

std::string sandboxed() {
    return "Verrimot cannot work in this sandbox: the sandbox hides from the programs it runs what "
           "Verrimot needs to move the pointer, to click and to see where the pointer is (the "
           "compositor offers them neither its virtual pointer nor image copy capture). Start "
           "Verrimot outside the sandbox: from the applications menu, or as \"verrimot\" in a "
           "terminal that is not in a sandbox (from a Flatpak's terminal: \"flatpak-spawn --host "
           "verrimot\").";
}

std::string lacking(const Globals& globals) {
    std::vector<std::string_view> missing;
    // Versions 0 and 1 both fall short, but are worded apart: at 1 the manager is there and only
    // the binding to an output is missing.
    if (globals.virtualPointer < virtualPointerWithOutput) {
        missing.emplace_back(globals.virtualPointer == 0
                                 ? "virtual pointer (zwlr_virtual_pointer_manager_v1)"
                                 : "virtual pointer bound to an output "
                                   "(zwlr_virtual_pointer_manager_v1 version 2)");
    }
    if (globals.imageCopyCapture == 0) {
        missing.emplace_back("pointer position of image copy capture "
                             "(ext_image_copy_capture_manager_v1)");
    }
    if (globals.outputCaptureSource == 0) {
        missing.emplace_back("capture of an output (ext_output_image_capture_source_manager_v1)");
    }
    if (globals.seats == 0) {
        missing.emplace_back("seat (wl_seat)");
    }
    if (globals.outputs == 0) {
        missing.emplace_back("output (wl_output)");
    }
    // Must stay ahead of the sentence's opening words, as fit() takes an empty string for nothing
    // missing.
    if (missing.empty()) {
        return {};
    }
    std::string text = "its compositor offers no ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) {
            // The opening already holds the first "no", so three missing items read "no A, no B
            // and no C", two "no A and no B", and one gets no joint.
            text += i + 1 == missing.size() ? " and no " : ", no ";
        }
        text += missing[i];
    }
    return text + ", which Verrimot needs to click and to see where the pointer is (compositors "
                  "on wlroots 0.20 offer them)";
}

} // namespace lnx::input::wlr
