#pragma once
// The class object a mobile object answers to the class questions (rhythm,
// swing, after-cast rule, maxima). A player holds the class of its shape,
// refreshed by each full recalculation; every monster kind answers the
// monster class; anything else the plain class.
class CharClass;
namespace OrvelObjectClass {
class OrvelObject;
}

const CharClass& smo_GetCharClass(const OrvelObjectClass::OrvelObject& object);
