#pragma once

namespace larnowe {

// The printer service: current printer, print dialogs, print jobs. Filled in
// with the print commands.
class PrintService {
public:
    virtual ~PrintService() = default;
};

} // namespace larnowe
