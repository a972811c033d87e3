/*
 * Reads one paid test package from JSON, mixing strict getters with lenient readers. A strict
 * getter stops the read by throwing, so no half-filled record is returned, while the PDF count,
 * rating and restriction flag are read leniently.
 */
#include "paidalltestmodel.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

AllPaidTestData AllPaidTestData::fromJson(const Json &json)
{
    using namespace JsonRecord;
    AllPaidTestData r;
    r.id = getInt(json, "id");
    r.sequence = getInt(json, "sequence");
    r.title = getString(json, "title");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    r.image = getString(json, "image");
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.schedule = getString(json, "schedule");
    r.category_name = getString(json, "category_name");
    r.expiry_days = getInt(json, "expiry_days");
    // The results are dropped on purpose: these calls matter only because they can throw, so
    // removing them would let a package with badly typed dates through.
    getString(json, "start_date");
    getString(json, "expiry_date");
    r.total_assign_test = getInt(json, "total_assign_test");
    r.total_pdf = JsonValueReaders::pdfCount(json);
    r.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    r.total_review = getInt(json, "total_review");
    // Stays optional, so an absent answer can be told from false; purchase_restricted below is a
    // plain flag and cannot make that difference.
    r.purchase_or_not = getBool(json, "purchase_or_not");
    r.purchase_restricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    getString(json, "purchase_restriction_message");
    r.show_price = getInt(json, "show_price");
    return r;
}
