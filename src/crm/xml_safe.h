// Whether outside text (a resource name, constraint id or host name) may go into an XPath
// expression or an XML fragment that the library hands to the cluster tools.
#ifndef KOVAHA_CRM_XML_SAFE_H
#define KOVAHA_CRM_XML_SAFE_H

namespace kovaha {

// True when text is not NULL and holds none of " ' < > & and no control character, so it
// can neither end an attribute value or string literal nor start markup where it is put.
bool CrmIsXmlSafe(const char *text);

}  // namespace kovaha

#endif
