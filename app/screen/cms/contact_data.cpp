/*
 * Supplies the contact page with its branch cards and the number behind its Call button. Both come
 * from one table, so a change to its order or its phone lists affects the cards and the button
 * together.
 */
#include "app/screen/cms/contact_data.h"

#include "app/theme/phone_palette.h"

// Placeholder offices of the academy; the numbers and map links are examples, not real ones.
namespace ContactData {

const QList<ContactUs::Branch> &branches()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each row follows the field order of Branch, with the accent colour last.
    static const QList<ContactUs::Branch> table {
        { QStringLiteral("Kestovar Central Campus"), QStringLiteral("Head office"),
            QStringLiteral("12 Lake View Road, Second Floor, Anna Nagar, Chennai 600040"),
            { QStringLiteral("9000000001"), QStringLiteral("9000000002") },
            QStringLiteral("https://maps.google.com/?q=Kestovar+Central+Campus"), PhonePalette::brand },
        { QStringLiteral("Kestovar West Campus"), QStringLiteral("Admission office"),
            QStringLiteral("45 Market Street, Near Bus Stand, Coimbatore 641001"), { QStringLiteral("9000000003") },
            QStringLiteral("https://maps.google.com/?q=Kestovar+West+Campus"), QColor::fromRgba(0xFF0E9F6E) },
        { QStringLiteral("Kestovar South Campus"), QStringLiteral("Classroom centre"),
            QStringLiteral("8 Temple Road, Opposite Town Hall, Madurai 625001"), { QStringLiteral("9000000004") },
            QStringLiteral("https://maps.google.com/?q=Kestovar+South+Campus"), PhonePalette::amberDark },
        { QStringLiteral("Kestovar North Campus"), QStringLiteral("Study centre"),
            QStringLiteral("3 College Road, First Floor, Vellore 632001"),
            { QStringLiteral("9000000005"), QStringLiteral("9000000006") },
            QStringLiteral("https://maps.google.com/?q=Kestovar+North+Campus"), QColor::fromRgba(0xFFB4235A) },
    };
    return table;
}

QString mainNumber()
{
    // Takes the first phone of the first row. Calling first() needs a list that is not empty, so
    // the table must keep a branch in front that has at least one phone.
    return branches().first().phones.first();
}

} // namespace ContactData
