// The document loop of program 17: one step per screen group, each going forward when its
// group is accepted and back when the operator backs out of it. A confirmed line is posted at
// once; the loop then asks for the next line on the next row.
#include <cstring>
#include <iterator>
#include <optional>

#include "base/number.h"
#include "data/field.h"
#include "data/record.h"
#include "menu/message.h"
#include "posting/charge_entry.h"
#include "screen/editor.h"
#include "sys/date.h"
#include "sys/messages.h"
#include "sys/service.h"

namespace {

enum class Step {
    CUSTOMER,     // 1
    HEADER,       // 2: the reference
    DATE,         // 3
    FURTHER,      // 4: the further document fields
    LINE_TYPE,    // 5
    TAX_CODE,     // 6
    CLASS,        // 7
    SALESPERSON,  // 8
    DETAIL_CODE,  // 9
    SECONDARY,    // 10
    AMOUNT,       // 11
    CONFIRM,      // 12
    YEAR,         // 13 and the posting
    MENU,         // back to the mode menu
};

// The line groups, erased together on the line's row.
constexpr int16_t LINE_GROUPS[] = {GROUP_LINE_TYPE, GROUP_TAX_CODE,  GROUP_CLASS,  GROUP_SALESPERSON,
                                   GROUP_DETAIL_CODE, GROUP_SECONDARY, GROUP_AMOUNT, GROUP_CONFIRM};

class DocumentLoop {
public:
    DocumentLoop(ChargeEntry& entry, const ChargeScreen& screen) : e_(entry), p_(entry.posting), s_(screen) {}
    int16_t run();

private:
    Step customer();
    Step header();
    Step date();
    Step further();
    Step line_type();
    Step tax_code();
    Step class_number();
    Step salesperson();
    Step detail_code();
    Step secondary();
    Step amount();
    Step confirm();
    Step post();

    int16_t edit(int16_t group) { return s_.edit(e_, group, p_.line_number); }
    void show(int16_t group) { s_.show(e_, group, p_.line_number); }
    void blank(int16_t group) { s_.blank(e_, group, p_.line_number); }
    void blank_line_groups(int16_t from) {
        for (int16_t group : LINE_GROUPS)
            if (group >= from) blank(group);
    }
    void erase_document_groups();
    void end_document();
    void unlock_customer() { ut_rec_unlock(p_.customer, p_.files.customer); }
    bool read_code_record(CodeFile file, int32_t record);
    int16_t code_field_int16(CodeFile file, uint16_t field);
    uint8_t code_field_byte(CodeFile file, uint16_t field);
    int16_t write_document_header();
    Step after_class();
    Step back_to_class();
    void preset_secondary();

    uint8_t type() const { return p_.line_type; }
    bool invoices() const { return p_.mode == MODE_POST_INVOICES; }

    ChargeEntry& e_;
    PostingContext& p_;
    const ChargeScreen& s_;
    int16_t stop_ = 0;
};

int16_t DocumentLoop::run() {
    for (int16_t& c : e_.default_class) c = 1;
    int32_t control = 0;
    const int16_t classes = e_.code_files[CODE_CLASS];
    if (classes >= 0 && ut_rec_access(SECTION_CONTROL, &control, classes, REC_READ_WAIT) == 0) {
        const std::pair<uint8_t, uint16_t> defaults[] = {{LINE_TAXABLE_FREIGHT, CLH_TAXABLE_FREIGHT_CLASS},
                                                         {LINE_FREIGHT, CLH_FREIGHT_CLASS},
                                                         {LINE_DISCOUNT, CLH_DISCOUNT_CLASS},
                                                         {LINE_SERVICE_CHARGE, CLH_SERVICE_CHARGE_CLASS}};
        for (const auto& [line_type, field] : defaults) ut_fld_get(SECTION_CONTROL, field, &e_.default_class[line_type], classes);
    }
    Step step = Step::CUSTOMER;
    while (step != Step::MENU) {
        switch (step) {
            case Step::CUSTOMER: step = customer(); break;
            case Step::HEADER: step = header(); break;
            case Step::DATE: step = date(); break;
            case Step::FURTHER: step = further(); break;
            case Step::LINE_TYPE: step = line_type(); break;
            case Step::TAX_CODE: step = tax_code(); break;
            case Step::CLASS: step = class_number(); break;
            case Step::SALESPERSON: step = salesperson(); break;
            case Step::DETAIL_CODE: step = detail_code(); break;
            case Step::SECONDARY: step = secondary(); break;
            case Step::AMOUNT: step = amount(); break;
            case Step::CONFIRM: step = confirm(); break;
            case Step::YEAR: step = post(); break;
            case Step::MENU: break;
        }
    }
    return stop_;
}

void DocumentLoop::erase_document_groups() {
    for (int16_t group : {GROUP_DATE, GROUP_DOCUMENT, GROUP_TOTAL, GROUP_TAX_TOTAL}) s_.blank(e_, group, 0);
    for (int16_t line = 1; line <= p_.line_number; ++line)
        for (int16_t group : LINE_GROUPS) s_.blank(e_, group, line);
}

// "Q", "I": the document ends; its waiting tax lines are journalled.
void DocumentLoop::end_document() {
    erase_document_groups();
    ar_flush_tax_slots(p_);
}

Step DocumentLoop::customer() {
    // Backing out goes back to the menu; so does a look-up that cannot search (a key index
    // file not open, reported where it was found), with no customer to post to.
    const int16_t selected = ar_select_charge_customer(e_, s_);
    if (selected != 0) {
        for (int16_t group : {GROUP_CUSTOMER, GROUP_BALANCE, GROUP_REFERENCE}) s_.blank(e_, group, 0);
        erase_document_groups();
        if (selected != EDIT_BACK) stop_ = selected;
        return Step::MENU;
    }
    std::memset(e_.reference, 0, sizeof e_.reference);
    s_.blank(e_, GROUP_REFERENCE, 0);
    return Step::HEADER;
}

Step DocumentLoop::header() {
    ut_fld_clear_section(SECTION_DATA, p_.files.open_item);
    e_.amount = e_.secondary = 0;
    p_.line_type = LINE_TAXABLE_MERCHANDISE;
    p_.previous = MerchandiseLine{};
    e_.tax_code = e_.class_number = e_.salesperson = 0;
    e_.detail_code = 0;
    if (s_.edit(e_, GROUP_REFERENCE, 0) == EDIT_BACK) {
        s_.blank(e_, GROUP_REFERENCE, 0);
        unlock_customer();
        return Step::CUSTOMER;
    }
    char trimmed[sizeof e_.reference];
    std::memcpy(trimmed, e_.reference, sizeof trimmed);
    trimmed[sizeof trimmed - 1] = '\0';
    if (trimmed[std::strspn(trimmed, " ")] == '\0') {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::HEADER;
    }
    std::memcpy(g_date_entry, ".", 2);
    ut_date_check();
    ar_start_document(p_, e_.reference, ut_date_to_days(g_date_entry));
    e_.tax_code_counter = 0;
    ut_fld_get(SECTION_DATA, CU_SALESPERSON, &e_.document_salesperson, p_.files.customer);
    for (int16_t group : {GROUP_DATE, GROUP_TOTAL, GROUP_TAX_TOTAL}) s_.show(e_, group, 0);
    return Step::DATE;
}

Step DocumentLoop::date() {
    if (s_.edit(e_, GROUP_DATE, 0) == EDIT_BACK) {
        erase_document_groups();
        // The document's tax lines are journalled with the document as it is stored, not with
        // a date or field typed and then left.
        int32_t item = p_.open_item;
        if (p_.line_number > 1) ut_rec_access(SECTION_DATA, &item, p_.files.open_item, REC_READ_WAIT);
        if (e_.posted_in_run) ar_flush_tax_slots(p_);
        return Step::HEADER;
    }
    int32_t document_date = 0;
    ut_fld_get(SECTION_DATA, OI_DATE, &document_date, p_.files.open_item);
    ar_date_document(p_, document_date);
    s_.show(e_, GROUP_DOCUMENT, 0);
    return Step::FURTHER;
}

// What the file holds of the document's item that the header edit must not undo: its place in
// the customer's chain (other stations link items of the same customer before or after it),
// its transaction chain and amounts (a payment applied by another station lowers its balance).
constexpr uint16_t ITEM_LINK_FIELDS[] = {CHAIN_NEXT, CHAIN_PREVIOUS, OI_FIRST_TRANSACTION, OI_LAST_TRANSACTION};
constexpr uint16_t ITEM_AMOUNT_FIELDS[] = {OI_AMOUNT, OI_BALANCE};

// Writes the document's header fields as edited in the buffer: a changed date first moves the
// item to its place in the customer's chain; then, under the item's lock, the record is read
// again and only what the header edit changes is taken from the buffer.
int16_t DocumentLoop::write_document_header() {
    const int16_t items = p_.files.open_item;
    if (ut_dict_record_buffer(items) == nullptr) return MSG_SECTION_WITHOUT_FIELDS;
    const KeptRecord edited(items);
    int32_t date = 0;
    ut_fld_get(SECTION_DATA, OI_DATE, &date, items);
    int16_t result = ar_move_open_item(p_, date);
    int32_t item = p_.open_item;
    std::optional<RecordLock> lock;
    if (result == 0) {
        lock.emplace(item, items);
        result = lock->result() == 0 ? ut_rec_access(SECTION_DATA, &item, items, REC_READ_WAIT) : ut_rec_error(lock->result(), items);
    }
    int32_t links[std::size(ITEM_LINK_FIELDS)] = {};
    double amounts[std::size(ITEM_AMOUNT_FIELDS)] = {};
    if (result == 0) {
        for (size_t f = 0; f < std::size(ITEM_LINK_FIELDS); ++f) ut_fld_get(SECTION_DATA, ITEM_LINK_FIELDS[f], &links[f], items);
        for (size_t f = 0; f < std::size(ITEM_AMOUNT_FIELDS); ++f) ut_fld_get(SECTION_DATA, ITEM_AMOUNT_FIELDS[f], &amounts[f], items);
    }
    edited.put_back();
    if (result == 0) {
        for (size_t f = 0; f < std::size(ITEM_LINK_FIELDS); ++f) ut_fld_put(SECTION_DATA, ITEM_LINK_FIELDS[f], &links[f], items);
        for (size_t f = 0; f < std::size(ITEM_AMOUNT_FIELDS); ++f) ut_fld_put(SECTION_DATA, ITEM_AMOUNT_FIELDS[f], &amounts[f], items);
        result = ut_rec_access(SECTION_DATA, &item, items, REC_WRITE);
    }
    return result;
}

Step DocumentLoop::further() {
    if (s_.edit(e_, GROUP_DOCUMENT, 0) == EDIT_BACK) return Step::DATE;
    std::memcpy(p_.reference, e_.reference, sizeof p_.reference);
    ut_fld_put(SECTION_DATA, OI_REFERENCE, p_.reference, p_.files.open_item);
    if (p_.line_number > 1) write_document_header();
    return Step::LINE_TYPE;
}

Step DocumentLoop::line_type() {
    blank_line_groups(GROUP_LINE_TYPE);
    e_.type_text[0] = type() == LINE_SERVICE_CHARGE ? 'S' : static_cast<char>('0' + type());
    e_.type_text[1] = '\0';
    show(GROUP_LINE_TYPE);
    if (edit(GROUP_LINE_TYPE) == EDIT_BACK) return Step::FURTHER;
    const char typed = static_cast<char>(e_.type_text[0] >= 'a' && e_.type_text[0] <= 'z' ? e_.type_text[0] - 'a' + 'A' : e_.type_text[0]);
    if (typed == 'Q' || typed == 'I') {
        end_document();
        unlock_customer();
        if (typed == 'Q') return Step::CUSTOMER;
        std::memset(e_.reference, 0, sizeof e_.reference);
        s_.blank(e_, GROUP_REFERENCE, 0);
        return Step::HEADER;
    }
    if (typed == 'S') {
        if (p_.line_number != 1) {
            ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
            return Step::LINE_TYPE;
        }
        p_.line_type = LINE_SERVICE_CHARGE;
    } else if (typed >= '1' && typed <= '8') {
        p_.line_type = static_cast<uint8_t>(typed - '0');
    } else {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::LINE_TYPE;
    }
    if (type() == LINE_DISCOUNT && p_.previous.type > LINE_MERCHANDISE_4) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_DISCOUNT_NOT_AFTER_MERCHANDISE);
        p_.line_type = LINE_TAXABLE_MERCHANDISE;
        return Step::LINE_TYPE;
    }
    e_.class_number = 0;
    if (type() == LINE_TAX) {
        if (!e_.in_use[CODE_TAX]) {
            ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
            return Step::LINE_TYPE;
        }
        return Step::TAX_CODE;
    }
    if (type() == LINE_DISCOUNT) e_.amount = 0;
    return Step::CLASS;
}

// A code names a record in use: one within the file that is not free. A code beyond the file
// or naming a free record (whose bytes are no defaults of anything) is refused as any other
// code that names nothing.
bool DocumentLoop::read_code_record(CodeFile file, int32_t record) {
    const int16_t handle = e_.code_files[file];
    FileHeader header{};
    if (record <= 0 || ut_rec_read_header(&header, handle) != 0 || record > header.capacity) return false;
    if (ut_rec_is_deleted(record, handle) != SR_RECORD_IN_USE) return false;
    return ut_rec_access(SECTION_DATA, &record, handle, REC_READ_WAIT) == 0;
}

int16_t DocumentLoop::code_field_int16(CodeFile file, uint16_t field) {
    int16_t value = 0;
    ut_fld_get(SECTION_DATA, field, &value, e_.code_files[file]);
    return value;
}

uint8_t DocumentLoop::code_field_byte(CodeFile file, uint16_t field) {
    uint8_t value[2] = {};
    ut_fld_get(SECTION_DATA, field, value, e_.code_files[file]);
    return value[0];
}

Step DocumentLoop::tax_code() {
    ++e_.tax_code_counter;
    if (e_.tax_code == 0) {
        if (e_.tax_code_counter <= 4) {
            uint8_t area = 0;
            ut_fld_get(SECTION_DATA, static_cast<uint16_t>(CU_TAX_AREA_1 + e_.tax_code_counter - 1), &area, p_.files.customer);
            e_.tax_code = area;
        } else {
            e_.tax_code = p_.tax_code;
        }
    }
    show(GROUP_TAX_CODE);
    if (edit(GROUP_TAX_CODE) == EDIT_BACK) {
        --e_.tax_code_counter;
        blank_line_groups(GROUP_TAX_CODE);
        return Step::LINE_TYPE;
    }
    if (e_.tax_code <= 0 || e_.tax_code >= TAX_SLOT_COUNT || !read_code_record(CODE_TAX, e_.tax_code)) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::TAX_CODE;
    }
    return Step::CLASS;
}

// After its class a line takes its codes: a discount line those of the merchandise line
// before it, lines other than merchandise none. Then merchandise goes on to the salesperson, a
// tax line to its amount, the others to the secondary amount (which they do not all ask).
Step DocumentLoop::after_class() {
    if (type() == LINE_DISCOUNT) {
        e_.salesperson = p_.previous.salesperson;
        e_.detail_code = p_.previous.detail_code;
        show(GROUP_SALESPERSON);
        show(GROUP_DETAIL_CODE);
    } else if (!is_merchandise_line(type())) {
        e_.salesperson = 0;
        e_.detail_code = 0;
    }
    if (is_merchandise_line(type())) return Step::SALESPERSON;
    return type() == LINE_TAX ? Step::AMOUNT : Step::SECONDARY;
}

Step DocumentLoop::class_number() {
    if (!e_.in_use[CODE_CLASS]) {
        // No classes: every line posts class 1 and is asked its salesperson and detail code,
        // the steps that choose by the class being passed by with it.
        e_.class_number = 1;
        return Step::SALESPERSON;
    }
    if (type() == LINE_TAX) e_.default_class[LINE_TAX] = code_field_int16(CODE_TAX, TX_DEFAULT_CLASS);
    const int16_t offered = e_.default_class[type()];
    e_.class_number = offered;
    show(GROUP_CLASS);
    if (edit(GROUP_CLASS) == EDIT_BACK) return type() == LINE_TAX ? Step::TAX_CODE : Step::LINE_TYPE;
    if (e_.class_number <= 0 || !read_code_record(CODE_CLASS, e_.class_number)) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::CLASS;
    }
    if (e_.class_number != offered) {
        e_.salesperson = 0;
        e_.detail_code = 0;
    }
    e_.default_class[type()] = e_.class_number;
    return after_class();
}

// Backing up to the class: to the step before it when classes are not in use.
Step DocumentLoop::back_to_class() {
    if (e_.in_use[CODE_CLASS]) return Step::CLASS;
    return type() == LINE_TAX ? Step::TAX_CODE : Step::LINE_TYPE;
}

Step DocumentLoop::salesperson() {
    if (!e_.in_use[CODE_SALESPERSON]) {
        e_.salesperson = 0;
        e_.detail_code = 0;
        return Step::SECONDARY;
    }
    if (e_.salesperson == 0) {
        if (e_.in_use[CODE_CLASS]) e_.salesperson = code_field_int16(CODE_CLASS, CL_DEFAULT_SALESPERSON);
        if (e_.salesperson == 0) e_.salesperson = e_.document_salesperson;
    }
    const int16_t offered = e_.salesperson;
    show(GROUP_SALESPERSON);
    if (edit(GROUP_SALESPERSON) == EDIT_BACK) return back_to_class();
    if (e_.salesperson <= 0 || !read_code_record(CODE_SALESPERSON, e_.salesperson)) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::SALESPERSON;
    }
    if (e_.salesperson != offered) e_.detail_code = 0;
    e_.document_salesperson = e_.salesperson;
    return Step::DETAIL_CODE;
}

Step DocumentLoop::detail_code() {
    if (!e_.in_use[CODE_DETAIL]) {
        e_.detail_code = 0;
        return Step::SECONDARY;
    }
    if (e_.detail_code == 0) {
        if (e_.in_use[CODE_CLASS]) e_.detail_code = code_field_byte(CODE_CLASS, CL_DEFAULT_DETAIL_CODE);
        // The salesperson record was read by the step before.
        if (e_.detail_code == 0) e_.detail_code = code_field_byte(CODE_SALESPERSON, SP_DEFAULT_DETAIL_CODE);
    }
    show(GROUP_DETAIL_CODE);
    if (edit(GROUP_DETAIL_CODE) == EDIT_BACK) return Step::SALESPERSON;
    if (e_.detail_code != 0 && e_.detail_code != 0xFF && !ar_check_code(e_, e_.detail_code, e_.salesperson)) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
        return Step::DETAIL_CODE;
    }
    return Step::SECONDARY;
}

// The secondary amount of a line that does not ask it (a tax line's taxable amount, else 0),
// shown with the line.
void DocumentLoop::preset_secondary() {
    p_.line.secondary = e_.secondary;
    ar_preset_secondary_amount(p_);
    e_.secondary = p_.line.secondary;
    show(GROUP_SECONDARY);
}

Step DocumentLoop::secondary() {
    if (type() == LINE_TAXABLE_FREIGHT || type() == LINE_FREIGHT) e_.secondary = 0;
    if (!ar_secondary_amount_asked(p_)) {
        preset_secondary();
        return Step::AMOUNT;
    }
    if (edit(GROUP_SECONDARY) == EDIT_BACK) {
        if (is_merchandise_line(type())) {
            if (e_.in_use[CODE_DETAIL] && e_.in_use[CODE_SALESPERSON]) return Step::DETAIL_CODE;
            if (e_.in_use[CODE_SALESPERSON]) return Step::SALESPERSON;
        }
        return back_to_class();
    }
    return Step::AMOUNT;
}

Step DocumentLoop::amount() {
    if (type() > LINE_FREIGHT) preset_secondary();
    if (edit(GROUP_AMOUNT) == EDIT_BACK) {
        if (type() > LINE_FREIGHT || !invoices()) return back_to_class();
        return Step::SECONDARY;
    }
    ut_num_round(&e_.amount, p_.line.amount_decimals, NUM_ROUND_NEAREST);
    if (type() == LINE_DISCOUNT && e_.amount > p_.previous.amount) {
        ut_msg_show(LOC_CHARGE_STEPS, MSG_DISCOUNT_TOO_LARGE);
        return Step::AMOUNT;
    }
    return Step::CONFIRM;
}

Step DocumentLoop::confirm() {
    std::memcpy(e_.confirmation, "Y", 2);
    show(GROUP_CONFIRM);
    if (edit(GROUP_CONFIRM) == EDIT_BACK) return Step::AMOUNT;
    const char answer = e_.confirmation[0];
    return answer == 'Y' || answer == 'y' ? Step::YEAR : Step::AMOUNT;
}

Step DocumentLoop::post() {
    std::memcpy(e_.year_choice, "T", 2);
    int32_t document_date = 0;
    ut_fld_get(SECTION_DATA, OI_DATE, &document_date, p_.files.open_item);
    if (type() == LINE_SERVICE_CHARGE && ar_year_differs_from_today(document_date)) {
        // The question's row may still hold another question or a prompt.
        s_.blank(e_, GROUP_YEAR, 0);
        s_.draw(SCREEN_YEAR);
        s_.show(e_, GROUP_YEAR, 0);
        const int16_t edited = s_.edit(e_, GROUP_YEAR, 0);
        s_.blank(e_, GROUP_YEAR, 0);
        if (edited == EDIT_BACK) return Step::CONFIRM;
        const char choice = e_.year_choice[0];
        if (choice != YEAR_THIS && choice != YEAR_LAST) {
            ut_msg_show(LOC_CHARGE_STEPS, MSG_INVALID_ENTRY);
            return Step::YEAR;
        }
    }
    p_.line.amount = e_.amount;
    p_.line.secondary = e_.secondary;
    p_.class_number = e_.class_number;
    p_.salesperson = e_.salesperson;
    p_.detail_code = e_.detail_code;
    if (type() == LINE_TAX) p_.tax_code = static_cast<uint8_t>(e_.tax_code);
    p_.year_choice = e_.year_choice[0];
    const bool service = type() == LINE_SERVICE_CHARGE;
    const int16_t result = ar_post_invoice_line(p_);
    if (result != 0) {
        // A full file, or a record that could not be added: the document ends here and the
        // operator goes back to the menu with what was posted kept.
        if (result != POST_NO_ROOM) ar_flush_tax_slots(p_);
        erase_document_groups();
        for (int16_t group : {GROUP_CUSTOMER, GROUP_BALANCE, GROUP_REFERENCE}) s_.blank(e_, group, 0);
        unlock_customer();
        stop_ = result;
        return Step::MENU;
    }
    e_.posted_in_run = true;
    for (int16_t group : {GROUP_TOTAL, GROUP_TAX_TOTAL, GROUP_BALANCE}) s_.show(e_, group, 0);
    if (service) {
        erase_document_groups();
        s_.show(e_, GROUP_BALANCE, 0);
        std::memset(e_.reference, 0, sizeof e_.reference);
        s_.blank(e_, GROUP_REFERENCE, 0);
        return Step::HEADER;
    }
    return Step::LINE_TYPE;
}

}  // namespace

int16_t ar_post_charges_document_loop(ChargeEntry& entry, const ChargeScreen& screen) {
    DocumentLoop loop(entry, screen);
    return loop.run();
}
