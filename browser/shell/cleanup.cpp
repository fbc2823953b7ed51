// The access layer's clean-up at exit; each call belongs to its own module.
#include "services.h"

void Anchor_freeAll();
void Format_freeConversions(int all);
void FileAccess_freeSuffixes();
void StyleSheet_free();
void Atom_freeAll();
void News_freeAll();

void ModuleCleanup()
{
    Anchor_freeAll();
    Format_freeConversions(1);
    FileAccess_freeSuffixes();
    StyleSheet_free();
    Atom_freeAll();
    News_freeAll();
}
