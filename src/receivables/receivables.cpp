/*
 * Holds two label tables, indexed directly by open-item kind and line type.
 */
#include "receivables/receivables.h"

const char* const OPEN_ITEM_KIND_LABELS[8] = {"Inv", "Rck", "Svc", "DOA", "DOI", "ROA", "ROI", "Bud"};
const char* const LINE_TYPE_LABELS[10] = {"", "TxNR", "NTNR", "TxRs", "NTRs", "TxFr", "NTFr", "T   ", "Disc", "    "};
