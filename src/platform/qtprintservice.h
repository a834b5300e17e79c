/*
 * A final subclass that adds and overrides nothing of PrintService.
 */
#pragma once

#include "platform/printservice.h"

namespace larnowe {

class QtPrintService final : public PrintService {};

} // namespace larnowe
