#pragma once

#include <QString>

// The folders the app writes to. Tests point them at a temporary folder with setRoot().
class StandardFolders
{
public:
    static QString documents(); // the user's documents folder
    static QString appSupport(); // the app's own data folder (preferences, caches, updates)
    static QString temporary(); // the system's temporary folder
    static QString pictures(); // the user's pictures folder (home when there is none); not created
    static QString cache(); // the app's cache folder (network images, ...)
    static QString downloads(); // the user's Downloads folder (home/Downloads when there is none)

    // Makes every folder above a subfolder of root ("documents", "support", "tmp", "cache",
    // "downloads"); an empty root goes back to the system's folders.
    static void setRoot(const QString &root);
};
