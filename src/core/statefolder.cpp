#include "core/statefolder.h"

namespace larnowe {

namespace {

// A relative base would put the folder wherever the process happens to be.
bool absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string under(std::string_view base, std::string_view rest) {
    while (base.size() > 1 && base.back() == '/')
        base.remove_suffix(1);
    std::string out(base);
    if (out.back() != '/')
        out += '/';
    out += rest;
    return out;
}

} // namespace

std::string stateFolder(std::string_view xdgStateHome, std::string_view home) {
    if (absolute(xdgStateHome))
        return under(xdgStateHome, "larnowe");
    if (absolute(home))
        return under(home, ".local/state/larnowe");
    return {};
}

} // namespace larnowe
