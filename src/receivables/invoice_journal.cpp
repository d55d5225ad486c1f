// Journal records of invoice entry: one for each line but tax lines, and one for each tax
// code of a document, whose tax lines are summed in the tax slots until they are flushed.
#include <initializer_list>

#include "data/field.h"
#include "data/record.h"
#include "receivables/invoice_posting.h"
#include "receivables/invoice_step.h"

namespace {

// A text field in its program form: the longest field and its terminator.
using FieldText = char[256];

}  // namespace

// Slot 0 writes the current line; a higher slot writes the summed tax of the code with that
// number. The document's item must be in the open-item buffer, as the dates, description and
// carrier are read from there.
int16_t ar_write_journal(PostingContext& context, int slot) {
    ut_step_part(PART_JOURNAL);
    const int16_t journal = context.files.journal;
    const int16_t items = context.files.open_item;
    ut_fld_clear_section(SECTION_DATA, journal);
    ut_fld_put(SECTION_DATA, JR_CUSTOMER, &context.customer, journal);
    ut_fld_put(SECTION_DATA, JR_REFERENCE, context.reference, journal);
    // The same field number serves to read the item and to write the journal, so these three dates
    // must keep equal numbers in both files.
    for (uint16_t date_field : {JR_DATE, JR_DISCOUNT_DATE, JR_DUE_DATE}) {
        int32_t date = 0;
        ut_fld_get(SECTION_DATA, date_field, &date, items);
        ut_fld_put(SECTION_DATA, date_field, &date, journal);
    }
    FieldText description = "";
    ut_fld_get(SECTION_DATA, OI_DESCRIPTION, description, items);
    ut_fld_put(SECTION_DATA, JR_TEXT, description, journal);

    const bool service = context.line_type == LINE_SERVICE_CHARGE;
    // A service charge has its own kind whatever the mode; other records take the mode as their
    // kind.
    const uint8_t kind = service ? uint8_t{KIND_SERVICE_CHARGE} : context.mode;
    ut_fld_put(SECTION_DATA, JR_KIND, &kind, journal);
    if (slot == 0) {
        const bool discount = context.line_type == LINE_DISCOUNT;
        // Discounts are keyed as positive amounts and journalled as negative ones: 5.00 becomes
        // -5.00.
        const double secondary = discount ? -context.line.secondary : context.line.secondary;
        const double amount = discount ? -context.line.amount : context.line.amount;
        // A service charge is stored as merchandise, as in its transaction; the kind above still
        // tells it apart.
        const uint8_t type = service ? uint8_t{LINE_MERCHANDISE} : context.line_type;
        uint8_t carrier = 0;
        ut_fld_get(SECTION_DATA, OI_CARRIER, &carrier, items);
        ut_fld_put(SECTION_DATA, JR_SECONDARY_AMOUNT, &secondary, journal);
        ut_fld_put(SECTION_DATA, JR_AMOUNT, &amount, journal);
        ut_fld_put(SECTION_DATA, JR_LINE_TYPE, &type, journal);
        ut_fld_put(SECTION_DATA, JR_SALESPERSON, &context.salesperson, journal);
        ut_fld_put(SECTION_DATA, JR_DETAIL_CODE, &context.detail_code, journal);
        ut_fld_put(SECTION_DATA, JR_CLASS, &context.class_number, journal);
        ut_fld_put(SECTION_DATA, JR_CODE, &carrier, journal);
    } else {
        const uint8_t type = LINE_TAX;
        const auto code = static_cast<uint8_t>(slot);
        // The taxable total of the whole document so far, not of this code alone, so records
        // flushed together carry the same figure.
        ut_fld_put(SECTION_DATA, JR_SECONDARY_AMOUNT, &context.document_taxable_total, journal);
        // Two tax lines of one code, 3.00 and 1.50, make a single record of 4.50.
        ut_fld_put(SECTION_DATA, JR_AMOUNT, &context.slots[slot].total, journal);
        ut_fld_put(SECTION_DATA, JR_LINE_TYPE, &type, journal);
        ut_fld_put(SECTION_DATA, JR_CLASS, &context.slots[slot].class_number, journal);
        ut_fld_put(SECTION_DATA, JR_CODE, &code, journal);
    }
    int32_t record = 0;
    return ut_rec_access(SECTION_DATA, &record, journal, REC_ADD);
}

// Also called in mid-document, when a tax code comes back with another class number, because a
// slot holds only one class. The loop starts at 1 since slot 0 would write the current line, and
// it stops at the first error.
int16_t ar_flush_tax_slots(PostingContext& context) {
    int16_t result = 0;
    for (int code = 1; code < TAX_SLOT_COUNT && result == 0; ++code)
        if (context.slot_used[code]) result = ar_write_journal(context, code);
    // Cleared even after an error, so a later flush cannot write a record twice.
    ar_clear_tax_slots(context);
    return result;
}

void ar_clear_tax_slots(PostingContext& context) {
    for (int code = 0; code < TAX_SLOT_COUNT; ++code) {
        context.slot_used[code] = false;
        context.slots[code] = TaxSlot{};
    }
}
