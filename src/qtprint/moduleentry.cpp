// The print module's only export: the program looks it up by name once the
// module is loaded.
#include "qtprint/qtprintservice.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT larnowe::PrintService* larnowe_make_print_service() {
    return new larnowe::QtPrintService;
}
