// Run-time classes: kind tests, dynamic creation and the class list.
#include "afx.h"

// Links CRuntimeClass records into one list and answers kind, name and creation queries from them.
// CObject's own record is both the root of the base-class chain and the list's initial tail; each
// AFX_CLASSINIT pushes its record in front, so lookups by name meet the latest registered class
// first.
CRuntimeClass CObject::classCObject = {"CObject", (int)sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr};

// A constant address, so the head is set before AFX_CLASSINIT constructors in other source files
// run.
static CRuntimeClass* s_firstClass = &CObject::classCObject;

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    pNewClass->m_pNextClass = s_firstClass;
    s_firstClass = pNewClass;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&)
{
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    for (CRuntimeClass* c = s_firstClass; c; c = c->m_pNextClass)
        if (lstrcmpA(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)

void CRect::NormalizeRect()
{
    if (left > right) { LONG t = left; left = right; right = t; }
    // Under a map mode whose y axis points up, top 0 and bottom -1100 become -1100 and 0.
    if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
}
