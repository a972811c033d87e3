#pragma once

#include "app/screen/cms/cms_pages.h"

#include <QList>

// The academy's fixed contact data. A deployment replaces this file's source with its own offices.
namespace ContactData {

const QList<ContactUs::Branch> &branches();
QString mainNumber();

} // namespace ContactData
