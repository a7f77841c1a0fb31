// The slots of the record's four tables, each named once: the values the entry items
// store, the results the computation writes, and the figures of the detail screens.
// Code addresses a table by these names (record.item_amounts[amount::tax]), never by a
// bare number, so that an item number (item 47 is the NJ address) is not mistaken for
// a slot (amount::other_state_credit is 47), and moving a value is one change here.
//
// Each table's results are listed as well: what the computation writes. The catalogue
// checks as it is compiled that no item stores into one of them, where the next
// calculation would overwrite what was typed.
#pragma once

namespace kvs::slots {

// item_amounts: the items' amounts (doubles) and the computed return.
namespace amount {
// Menu 2, items 11 to 27: the item's number less 10.
inline constexpr int wages = 1;
inline constexpr int taxable_interest = 2;
inline constexpr int tax_exempt_interest = 3;
inline constexpr int dividends = 4;
inline constexpr int business_profits = 5;
inline constexpr int property_gains = 6;  // also the Schedule B total, when that is used
inline constexpr int pensions = 7;
inline constexpr int pension_exclusion = 8;
inline constexpr int partnership_income = 9;
inline constexpr int rents_and_royalties = 10;  // also the Schedule C total, when used
inline constexpr int gambling_winnings = 11;
inline constexpr int alimony_received = 12;
inline constexpr int s_corporation_income = 13;
inline constexpr int blank_item_24 = 14;  // shown by its empty item; nothing writes it
inline constexpr int blank_item_25 = 15;
inline constexpr int other_income = 16;  // its description is answer::other_income
inline constexpr int other_retirement_exclusion = 17;
// Menu 1, item 10.
inline constexpr int dependents_at_college = 26;
// Menu 3, items 31 to 43: the item's own number.
inline constexpr int blank_item_31 = 31;
inline constexpr int medical_expenses = 32;
inline constexpr int alimony_paid = 33;
inline constexpr int income_taxed_elsewhere = 34;  // its state is answer::other_state
inline constexpr int tax_paid_elsewhere = 35;
inline constexpr int use_tax = 36;
inline constexpr int nj_withheld = 37;
inline constexpr int nj_estimated_payments = 38;
inline constexpr int excess_unemployment_insurance = 39;
inline constexpr int excess_disability_insurance = 40;
// The contributions; the computation lowers them to what the overpayment leaves.
inline constexpr int wildlife_fund = 41;
inline constexpr int childrens_trust_fund = 42;
inline constexpr int vietnam_veterans_fund = 43;
// Menu 4, items 54 to 60: the item's number less 1.
inline constexpr int spouse_income = 53;
inline constexpr int property_taxes = 54;
inline constexpr int property_taxes_hra = 55;
inline constexpr int days_as_owner = 56;
inline constexpr int rent_paid = 57;
inline constexpr int rent_paid_hra = 58;
inline constexpr int days_as_tenant = 59;

// The computation's results.
inline constexpr int other_income_subtotal = 19;  // slots 10, 11, 12 and 16 above 0
inline constexpr int total_income = 20;
inline constexpr int regular_exemptions = 21;
inline constexpr int age_exemptions = 22;
inline constexpr int blind_exemptions = 23;
inline constexpr int dependent_children = 24;
inline constexpr int other_dependents = 25;
inline constexpr int exemption_count = 27;
inline constexpr int dependent_count = 28;
inline constexpr int gross_income = 30;
inline constexpr int credit_income_base = 45;
inline constexpr int credit_limit = 46;
inline constexpr int other_state_credit = 47;
inline constexpr int homestead_gross_income = 50;
inline constexpr int regular_exemption_amount = 60;
inline constexpr int dependent_exemption_amount = 61;
inline constexpr int medical_threshold = 62;
inline constexpr int medical_deduction = 63;
inline constexpr int exemptions_and_deductions = 64;
inline constexpr int tax_before_proration = 65;
inline constexpr int taxable_income = 66;
inline constexpr int tax = 67;
inline constexpr int tax_after_credit = 68;
inline constexpr int balance_of_tax = 69;
inline constexpr int total_payments = 70;
inline constexpr int balance_due = 71;
inline constexpr int overpayment = 72;
inline constexpr int taken_from_overpayment = 73;
inline constexpr int refund = 74;
inline constexpr int total_exemption_amount = 76;

inline constexpr int results[] = {
    other_income_subtotal,
    total_income,
    regular_exemptions,
    age_exemptions,
    blind_exemptions,
    dependent_children,
    other_dependents,
    exemption_count,
    dependent_count,
    gross_income,
    credit_income_base,
    credit_limit,
    other_state_credit,
    homestead_gross_income,
    regular_exemption_amount,
    dependent_exemption_amount,
    medical_threshold,
    medical_deduction,
    exemptions_and_deductions,
    tax_before_proration,
    taxable_income,
    tax,
    tax_after_credit,
    balance_of_tax,
    total_payments,
    balance_due,
    overpayment,
    taken_from_overpayment,
    refund,
    total_exemption_amount,
};
}  // namespace amount

// figures: the nonresident's NJ-source amounts and allocations, Schedules B and C
// (singles), and the nonresident percentage.
namespace figure {
// The NJ-source amounts of the menu 2 items, in the slots of their amounts.
inline constexpr int wages = amount::wages;
inline constexpr int taxable_interest = amount::taxable_interest;
inline constexpr int tax_exempt_interest = amount::tax_exempt_interest;
inline constexpr int dividends = amount::dividends;
inline constexpr int business_profits = amount::business_profits;
inline constexpr int property_gains = amount::property_gains;
inline constexpr int pensions = amount::pensions;
inline constexpr int pension_exclusion = amount::pension_exclusion;
inline constexpr int partnership_income = amount::partnership_income;
inline constexpr int rents_and_royalties = amount::rents_and_royalties;
inline constexpr int gambling_winnings = amount::gambling_winnings;
inline constexpr int alimony_received = amount::alimony_received;
inline constexpr int s_corporation_income = amount::s_corporation_income;
inline constexpr int other_income = amount::other_income;
inline constexpr int other_retirement_exclusion = amount::other_retirement_exclusion;
// The wage allocation.
inline constexpr int wages_to_allocate = 21;
inline constexpr int days_in_year = 22;
inline constexpr int non_working_days = 23;
inline constexpr int days_worked_outside = 24;
inline constexpr int working_days = 25;       // days_in_year - non_working_days
inline constexpr int days_worked_in_nj = 26;  // working_days - days_worked_outside
inline constexpr int allocated_wages = 27;
// The two business allocations: amount, percentage as a decimal, allocated amount.
constexpr int business_to_allocate(int n) { return 30 + n; }  // n = 1, 2
constexpr int business_percentage(int n) { return 32 + n; }
constexpr int business_allocated(int n) { return 34 + n; }
// Schedule B: lines 1 to 5, then the distributions, other gains and the total.
constexpr int schedule_b_gain(int line) { return 40 + line; }
inline constexpr int capital_gain_distributions = 46;
inline constexpr int other_net_gains = 47;
inline constexpr int schedule_b_total = 48;
constexpr int schedule_b_sales_price(int line) { return 50 + line; }
constexpr int schedule_b_cost(int line) { return 55 + line; }
// Schedule C: the four columns of lines 1 to 5, each column's total, and the total.
inline constexpr int schedule_c_total = 49;
constexpr int schedule_c_amount(int column, int line) { return 55 + 5 * column + line; }
constexpr int schedule_c_column_total(int column) { return 80 + column; }  // 1 to 4

// The computation's results.
inline constexpr int total_income = 20;
inline constexpr int nonresident_percentage = 29;  // three decimals; 1 when not prorated
inline constexpr int gross_income = 30;

inline constexpr int results[] = {total_income, nonresident_percentage, gross_income};
}  // namespace figure

// estimate_figures: the estimate options and the four vouchers (singles).
namespace estimate {
inline constexpr int option = 22;           // 0 to 4
inline constexpr int amount_or_step = 23;   // the amount (option 2), the step (option 4)
inline constexpr int application = 24;      // 0 to 3
inline constexpr int installments = 43;     // 1 to 4; the computation puts it right
inline constexpr int amount_to_apply = 47;  // application 3

// The computation's results. Voucher v (1 to 4): its installment, the overpayment
// credited to it, and the amount due with it (copied to voucher_due_copy).
constexpr int voucher_amount(int v) { return 28 + 3 * v; }
constexpr int voucher_credit(int v) { return 29 + 3 * v; }
constexpr int voucher_due(int v) { return 30 + 3 * v; }
inline constexpr int overpayment = 45;
inline constexpr int base = 46;
inline constexpr int estimated_tax = 48;
inline constexpr int refund = 49;
inline constexpr int balance_due = 50;
inline constexpr int overpayment_applied = 51;
constexpr int voucher_due_copy(int v) { return 51 + v; }

inline constexpr int results[] = {
    voucher_amount(1),   voucher_credit(1),
    voucher_due(1),      voucher_amount(2),
    voucher_credit(2),   voucher_due(2),
    voucher_amount(3),   voucher_credit(3),
    voucher_due(3),      voucher_amount(4),
    voucher_credit(4),   voucher_due(4),
    overpayment,         base,
    estimated_tax,       refund,
    balance_due,         overpayment_applied,
    voucher_due_copy(1), voucher_due_copy(2),
    voucher_due_copy(3), voucher_due_copy(4),
};
}  // namespace estimate

// answers: the texts and Y/N answers.
namespace answer {
inline constexpr int nonresident = 1;  // "Y" makes the return a nonresident one
inline constexpr int extension_attached = 2;
inline constexpr int nj2210_attached = 3;
inline constexpr int taxpayer_blind = 4;
inline constexpr int spouse_blind = 5;
inline constexpr int county_municipality = 6;
inline constexpr int residency_from = 7;  // MM-DD-YY
inline constexpr int residency_to = 8;
inline constexpr int residency_state = 9;
inline constexpr int forms_needed = 10;  // item 8
inline constexpr int other_income = 11;  // the description of amount::other_income
inline constexpr int other_state = 12;   // the state of amount::income_taxed_elsewhere
constexpr int business_line(int n) { return 12 + n; }  // the two business allocations
inline constexpr int property_location = 15;           // Block, Lot and Qualifier joined
inline constexpr int nj_address = 16;
inline constexpr int nj_municipality = 17;
inline constexpr int designation = 18;  // "H", "T", "B" or ""
inline constexpr int more_than_one_residence = 19;
inline constexpr int shared_ownership = 20;
inline constexpr int multiple_dwelling_units = 21;
inline constexpr int shared_rent = 22;
constexpr int schedule_c_property(int line) { return 25 + line; }  // lines 1 to 5
constexpr int schedule_b_property(int line) { return 30 + line; }  // with the dates
inline constexpr int cleared_at_start = 50;  // emptied by every start of the entry program
}  // namespace answer

}  // namespace kvs::slots
