#pragma once

// The sample academy's e-book shop and content library:
// - ebook-list pages the catalogue of one category (category_id; 0: every book), 10 a page; the books of
//   data/ebook_shop.json join the catalogue and carry its categories and fuller HTML descriptions;
// - favourite-add toggles an e-book among the student's favourites (kept in memory);
// - content-libraries/<slug> and content-library-folders/<id> serve the nested folders of
//   data/content_libraries.json with resources of every kind, saving allowed or not.

class SampleAcademy;

class SampleEbooks
{
public:
    // Call after the academy's own routes: the catalogue route here replaces the unfiltered one.
    static void install(SampleAcademy &academy);
};
