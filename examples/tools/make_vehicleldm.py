#!/usr/bin/env python3
"""Writes the VehicleLDM example Rhapsody project (rpyx + sbsx files).

GUIDs are derived from element names, so running it again gives the same files.
usage: make_vehicleldm.py [output folder, default ../VehicleLDM]
"""
import os
import sys
import uuid
from xml.sax.saxutils import escape

NS = uuid.UUID("6f1c2a52-8d3e-4b7a-9c41-0a5e7d9b3f10")
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "VehicleLDM")
RPY = "VehicleLDM_rpy"
VERSION = "9.0.1"
BUILD = "5829617"
LANG = "C++"


def gid(key):
    return "GUID " + str(uuid.uuid5(NS, key))


def bare(key):
    return str(uuid.uuid5(NS, key))


# ---------------------------------------------------------------- xml builder
class E:
    def __init__(self, tag, *kids, attrs=None):
        self.tag = tag
        self.kids = [k for k in kids if k is not None]
        self.attrs = attrs or {}

    def render(self, depth, out):
        ind = "\t" * depth
        a = "".join(' %s="%s"' % (k, escape(v)) for k, v in self.attrs.items())
        if not self.kids:
            out.append("%s<%s%s/>" % (ind, self.tag, a))
        elif len(self.kids) == 1 and isinstance(self.kids[0], str):
            out.append("%s<%s%s>%s</%s>" % (ind, self.tag, a, escape(self.kids[0]), self.tag))
        else:
            out.append("%s<%s%s>" % (ind, self.tag, a))
            for k in self.kids:
                if isinstance(k, str):
                    out.append("\t" * (depth + 1) + escape(k))
                else:
                    k.render(depth + 1, out)
            out.append("%s</%s>" % (ind, self.tag))


def T(tag, text, attrs=None):
    return E(tag, text, attrs=attrs)


def handle(m2class, name=None, hid=None, subsystem=None, filename=None, tag="IHandle"):
    kids = [T("_hm2Class", m2class)]
    if filename is not None:
        kids.append(T("_hfilename", filename))
    if subsystem is not None:
        kids.append(T("_hsubsystem", subsystem))
    if name is not None:
        kids.append(T("_hname", name))
    if hid is not None:
        kids.append(T("_hid", hid))
    return E(tag, *kids)


def desc(text):
    if not text:
        return None
    return E("_description", E("IDescription", T("_text", text)))


def aggregates(ids):
    if not ids:
        return None
    return E("AggregatesList", *[T("value", i) for i in ids])


def stereotypes(names):
    if not names:
        return None
    return E("Stereotypes", E("IRPYRawContainer", *[
        handle("IStereotype", n, STEREO[n])
        for n in names]))


MODTIME = "3.14.2025::9:42:17"


def archive(model_kids):
    root = E("RhapsodyArchive",
             T("version", VERSION),
             T("lang", LANG),
             T("BuildNo", BUILD),
             E("RHAPSODY-MODEL", *model_kids))
    out = ['<?xml version="1.0" encoding="UTF-8"?>']
    root.render(0, out)
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------- model tables
STEREO = {
    "key": gid("stereotype:key"),
    "interface": gid("stereotype:interface"),
    "Build_Set": gid("stereotype:Build_Set"),
    "Usage": gid("stereotype:Usage"),
    "Domain": gid("stereotype:Domain"),
    "PSM": gid("stereotype:PSM"),
}
STEREO_META = {
    "key": "Attribute", "interface": "Class", "Build_Set": "Package",
    "Usage": "Dependency", "Domain": "Package", "PSM": "Package",
}

# Every named type, by name -> (package, guid)
TYPES = {}


PREDEFINED_FILE = "$OMROOT\\Settings\\PredefinedTypes\\PredefinedTypesC++.sbsx"


def predefined(name):
    """Handle of a type of Rhapsody's predefined C++ types package, which no project holds."""
    return handle("IType", name, gid("predefined:" + name), "PredefinedTypesCpp", PREDEFINED_FILE)


class Pkg:
    def __init__(self, name, desc_text, stereos=()):
        self.name = name
        self.id = gid("pkg:" + name)
        self.desc = desc_text
        self.stereos = list(stereos)
        self.loose = []       # elements beside the ISubsystem
        self.aggr = []        # ids the package aggregates
        self.nested = []      # E elements nested inside the ISubsystem
        self.siblings = []    # nested packages written beside it in the same file
        self.own_files = []   # nested packages stored in their own files

    def file_name(self):
        return self.name + ".sbsx"

    def persist(self):
        return RPY + "\\" + self.name

    def subsystem_element(self, part_of_model=None):
        kids = [T("_id", self.id), T("_name", self.name), desc(self.desc),
                T("_modifiedTimeWeak", MODTIME),
                stereotypes(self.stereos)]
        if part_of_model:
            kids.append(T("_partOfTheModelKind", part_of_model))
        kids.append(aggregates(self.aggr))
        kids.extend(self.nested)
        return E("ISubsystem", *kids)

    def nest(self, child):
        """child is written beside this package in its file, aggregated by it."""
        self.aggr.append(child.id)
        self.siblings.append(child)

    def nest_in_own_file(self, child):
        """child is stored in its own file; this package's file holds a nameless stub."""
        self.aggr.append(child.id)
        self.own_files.append(child)

    def model_elements(self):
        out = [self.subsystem_element()] + self.loose
        for child in self.own_files:
            out.append(E("ISubsystem", T("fileName", child.name), T("_id", child.id),
                         attrs={"type": "e"}))
        for child in self.siblings:
            out += child.model_elements()
        return out

    def render(self):
        return archive(self.model_elements())


def type_ref(type_name):
    pkg, tid = TYPES[type_name]
    return E("_typeOf", handle("IType", type_name, tid, pkg, ".\\%s\\%s.sbsx" % (RPY, pkg)))


def typedef(pkg, name, base, base_pkg=None, multiplicity=None, declaration=None, text=None,
            register=True):
    tid = gid("type:%s" % name) if register else gid("type:%s.%s" % (pkg.name, name))
    if register:
        TYPES[name] = (pkg.name, tid)
    if base_pkg:
        bh = handle("IType", base, TYPES[base][1], base_pkg)
    else:
        bh = predefined(base)
    kids = [T("_id", tid), T("_name", name), desc(text), T("_kind", "Typedef")]
    if declaration:
        kids.append(T("_declaration", declaration))
    kids.append(E("_typedefBaseType", bh))
    if multiplicity:
        kids.append(T("_typedefMultiplicity", multiplicity))
    pkg.loose.append(E("IType", *kids))
    pkg.aggr.append(tid)
    return tid


def language(pkg, name, declaration, text=None):
    tid = gid("type:%s" % name)
    TYPES[name] = (pkg.name, tid)
    pkg.loose.append(E("IType", T("_id", tid), T("_name", name), desc(text),
                       T("_kind", "Language"), T("_declaration", declaration)))
    pkg.aggr.append(tid)
    return tid


def structure(pkg, name, declaration, text=None):
    tid = gid("type:%s" % name)
    TYPES[name] = (pkg.name, tid)
    pkg.loose.append(E("IType", T("_id", tid), T("_name", name), desc(text),
                       T("_kind", "Structure"), T("_declaration", declaration)))
    pkg.aggr.append(tid)
    return tid


def enumeration(pkg, name, literals, text=None):
    """literals: list of (name, value or None, description or None)."""
    tid = gid("type:%s" % name)
    TYPES[name] = (pkg.name, tid)
    lit_ids = []
    lits = []
    for lname, value, ldesc in literals:
        lid = gid("literal:%s.%s" % (name, lname))
        lit_ids.append(lid)
        kids = [T("_id", lid), T("_name", lname), desc(ldesc)]
        if value is not None:
            kids.append(T("_value", str(value)))
        lits.append(E("IEnumerationLiteral", *kids))
    pkg.loose.append(E("IType", T("_id", tid), T("_name", name), desc(text),
                       T("_kind", "Enumeration"), aggregates(lit_ids)))
    pkg.loose.extend(lits)
    pkg.aggr.append(tid)
    return tid


def attribute(owner_key, name, type_name, multiplicity="1", stereos=(), text=None,
              default=None, protection="iPublic"):
    aid = gid("attr:%s.%s" % (owner_key, name))
    kids = [T("_id", aid), T("_name", name), desc(text), stereotypes(list(stereos)),
            type_ref(type_name), T("_protection", protection), T("_multiplicity", multiplicity)]
    if default is not None:
        kids.append(T("_defaultValue", default))
    kids.append(T("_isStatic", "false"))
    return aid, E("IAttribute", *kids)


def attribute_in_place(owner_key, name, declaration, text=None):
    """An attribute whose type is written in place: an unnamed Language type holds the text."""
    aid = gid("attr:%s.%s" % (owner_key, name))
    tid = gid("inplace:%s.%s" % (owner_key, name))
    type_elem = E("IType", T("_id", tid), T("_kind", "Language"), T("_declaration", declaration))
    kids = [T("_id", aid), T("_name", name), desc(text),
            E("_typeOf", E("IHandle", T("_hm2Class", "IType"), T("_hid", tid))),
            T("_protection", "iPublic"), T("_multiplicity", "1"), T("_isStatic", "false")]
    return aid, tid, type_elem, E("IAttribute", *kids)


def attribute_predefined(owner_key, name, cpp_type, text=None):
    aid = gid("attr:%s.%s" % (owner_key, name))
    kids = [T("_id", aid), T("_name", name), desc(text),
            E("_typeOf", predefined(cpp_type)),
            T("_protection", "iPublic"), T("_multiplicity", "1"), T("_isStatic", "false")]
    return aid, E("IAttribute", *kids)


def operation(owner_key, name, args, text=None):
    """Operations are part of the model file; args: list of (name, type name)."""
    oid = gid("op:%s.%s" % (owner_key, name))
    arg_elems = []
    for aname, atype in args:
        pkgname, tid = TYPES[atype]
        arg_elems.append(E("IArgument",
                           T("_id", gid("arg:%s.%s.%s" % (owner_key, name, aname))),
                           T("_name", aname),
                           E("_typeOf", handle("IType", atype, tid, pkgname)),
                           T("_argumentDirection", "In")))
    kids = [T("_id", oid), T("_name", name), desc(text),
            T("_protection", "iPublic"), T("_returnType", "void")]
    if arg_elems:
        kids.append(E("Args", E("IRPYRawContainer", *arg_elems)))
    return oid, E("IPrimitiveOperation", *kids)


class Cls:
    def __init__(self, pkg, name, text=None, stereos=(), modifier=None, nested=False):
        self.pkg = pkg
        self.name = name
        self.id = gid("class:%s.%s" % (pkg.name, name))
        self.text = text
        self.stereos = list(stereos)
        self.modifier = modifier
        self.nested = nested
        self.attrs = []
        self.aggr = []
        self.extra = []   # loose elements that belong to the class
        pkg.aggr.append(self.id)
        CLASSES[(pkg.name, name)] = self

    def attr(self, name, type_name, **kw):
        aid, elem = attribute("%s.%s" % (self.pkg.name, self.name), name, type_name, **kw)
        self.attrs.append(elem)
        self.aggr.append(aid)
        return aid

    def attr_in_place(self, name, declaration, **kw):
        aid, tid, type_elem, elem = attribute_in_place("%s.%s" % (self.pkg.name, self.name),
                                                       name, declaration, **kw)
        self.attrs.append(elem)
        self.aggr += [aid, tid]
        self.extra.append(type_elem)
        return aid

    def attr_predefined(self, name, cpp_type, **kw):
        aid, elem = attribute_predefined("%s.%s" % (self.pkg.name, self.name), name, cpp_type, **kw)
        self.attrs.append(elem)
        self.aggr.append(aid)
        return aid

    def op(self, name, args, text=None):
        oid, elem = operation("%s.%s" % (self.pkg.name, self.name), name, args, text)
        self.aggr.append(oid)
        self.extra.append(elem)
        return oid

    def element(self):
        kids = [T("_id", self.id), T("_name", self.name), desc(self.text),
                stereotypes(self.stereos)]
        if self.modifier:
            kids.append(T("_classModifier", self.modifier))
        kids.append(T("_modifiedTime", MODTIME))
        if self.nested:
            kids.append(aggregates(self.aggr))
            kids.extend(self.attrs)
            kids.extend(self.extra)
            return [E("IClass", *kids)]
        kids.append(aggregates(self.aggr))
        return [E("IClass", *kids)] + self.attrs + self.extra


CLASSES = {}


def association(a, b, role_ab, mult_ab, role_ba, mult_ba, link="Assoc", sink=None):
    """Two association ends; end AB belongs to a and leads to b.
    link applies to end AB ("Composite", "Aggregation" or "Assoc")."""
    key = "%s.%s->%s.%s:%s" % (a.pkg.name, a.name, b.pkg.name, b.name, role_ab)
    ab = gid("end:" + key + ":ab")
    ba = gid("end:" + key + ":ba")
    e_ab = E("IAssociationEnd", T("_id", ab), T("_name", role_ab),
             T("_multiplicity", mult_ab),
             E("_otherClass", handle("IClass", b.name, b.id, b.pkg.name)),
             E("_inverse", handle("IAssociationEnd", role_ba, ba, a.pkg.name)),
             T("_linkType", link), T("_navigability", "Navigable"))
    e_ba = E("IAssociationEnd", T("_id", ba), T("_name", role_ba),
             T("_multiplicity", mult_ba),
             E("_otherClass", handle("IClass", a.name, a.id, a.pkg.name)),
             E("_inverse", handle("IAssociationEnd", role_ab, ab, b.pkg.name)),
             T("_linkType", "Assoc"), T("_navigability", "NonNavigable"))
    a.aggr.append(ab)
    b.aggr.append(ba)
    target = sink if sink is not None else a.pkg.loose
    target.append(e_ab)
    target.append(e_ba)
    return ab, ba


def generalization(sub, base, sink=None):
    g = gid("gen:%s.%s->%s.%s" % (sub.pkg.name, sub.name, base.pkg.name, base.name))
    elem = E("IGeneralization", T("_id", g),
             E("_dependsOn", handle("IClass", base.name, base.id, base.pkg.name)),
             T("_isVirtual", "0"), T("_visibility", "iPublic"))
    sub.aggr.append(g)
    (sink if sink is not None else sub.pkg.loose).append(elem)
    return g


def dependency(pkg, name, target_pkg, stereo="Usage"):
    d = gid("dep:%s->%s" % (pkg.name, target_pkg.name))
    pkg.loose.append(E("IDependency", T("_id", d), T("_name", name),
                       stereotypes([stereo]),
                       E("_dependsOn", handle("ISubsystem", target_pkg.name, target_pkg.id)),
                       E("_dependent", handle("ISubsystem", pkg.name, pkg.id))))
    pkg.aggr.append(d)
    return d


def flush_classes(pkg):
    for (pname, _), c in list(CLASSES.items()):
        if pname == pkg.name and not c.nested:
            pkg.loose.extend(c.element())


# ---------------------------------------------------------------- graphics
def transform(sx, sy, x, y):
    return "%g 0 0 %g %g %g" % (sx, sy, x, y)


def props(fill=None, line=None):
    plist = []
    if fill:
        plist.append(E("IProperty", T("_Name", "Fill.FillColor"), T("_Value", fill), T("_Type", "Color")))
    if line:
        plist.append(E("IProperty", T("_Name", "Line.LineColor"), T("_Value", line), T("_Type", "Color")))
    plist.append(E("IProperty", T("_Name", "Compartments.ShowAttributes"), T("_Value", "True"),
                   T("_Type", "Bool")))
    return E("_properties", E("IPropertyContainer", E("_Subjects", E("IRPYRawContainer",
             E("IPropertySubject", T("_Name", "Format"),
               E("_Metaclasses", E("IRPYRawContainer",
                 E("IPropertyMetaclass", T("_Name", "Class"),
                   E("_Properties", E("IRPYRawContainer", *plist))))))))))


def box_geometry(x, y, w, h, unit=1000.0):
    sx = w / unit
    sy = h / unit
    return [T("m_transform", transform(round(sx, 6), round(sy, 6), x, y)),
            T("m_polygon", "4 0 0  0 %d  %d %d  %d 0 " % (unit, unit, unit, unit))]


def cgi_class(key, model_m2, model_name, model_id, x, y, w, h, tag="CGIClass", fill=None, line=None):
    cid = gid("cgi:" + key)
    kids = [T("_id", cid),
            E("m_pModelObject", handle(model_m2, model_name, model_id)),
            T("m_pParent", gid("cgi:frame")),
            E("m_name", E("CGIText", T("m_str", model_name), T("m_style", "Arial; 10 0 0"))),
            T("m_drawBehavior", "4096")]
    kids += box_geometry(x, y, w, h)
    if tag != "CGIBasicClass":
        kids.append(props(fill, line))
    return cid, E(tag, *kids)


def cgi_assoc(key, end_id, src, dst, sport, tport, style=None, tag="CGIAssociationEnd", m2="IAssociationEnd"):
    cid = gid("cgi:" + key)
    kids = [T("_id", cid), E("m_pModelObject", handle(m2, None, end_id)),
            T("m_pSource", src), T("m_SourcePort", sport),
            T("m_pTarget", dst), T("m_TargetPort", tport)]
    if style is not None:
        kids.append(T("m_line_style", str(style)))
    return cid, E(tag, *kids)


# ================================================================ the model
pkgs = []

# ---- LDM_Primitive
prim = Pkg("LDM_Primitive", "Primitive data types shared by every LDM domain.", ["PSM"])
pkgs.append(prim)
typedef(prim, "T_Boolean", "bool", text="Logical value.")
typedef(prim, "T_Int8", "signed char")
typedef(prim, "T_Int16", "short")
typedef(prim, "T_Int32", "int", text="Signed 32-bit integer.")
typedef(prim, "T_Int64", "long long")
typedef(prim, "T_UInt8", "unsigned char")
typedef(prim, "T_UInt16", "unsigned short")
typedef(prim, "T_UInt32", "unsigned int")
typedef(prim, "T_UInt64", "unsigned long long")
typedef(prim, "T_Float32", "float", text="IEEE 754 single precision.")
typedef(prim, "T_Float64", "double", text="IEEE 754 double precision.")
typedef(prim, "T_ShortString", "char", multiplicity="32", text="Bounded string of 32 characters.")
typedef(prim, "T_MediumString", "char", multiplicity="256")
typedef(prim, "T_LongString", "char", multiplicity="1024")
language(prim, "T_Octet", "octet", text="Uninterpreted byte.")
typedef(prim, "T_Text", "RhpString", text="Unbounded text.")
language(prim, "T_Name", "std::string", text="Name as the C++ code holds it.")
# C text in a Language type names no type: the export says it skipped it.
language(prim, "T_PowerStates", "#define STAND_BY 1%0D%0A#define ACTIVE 2%0D%0A",
         text="Power states as the legacy C code defines them.")

# ---- LDM_Common
common = Pkg("LDM_Common", "Common data types of the Land Data Model.", ["PSM"])
pkgs.append(common)
structure(common, "T_IdentifierType",
          "P_LDM_Primitive_PSM::T_UInt32 A_resourceId; P_LDM_Primitive_PSM::T_UInt32 A_instanceId;",
          text="Unique identifier of a resource instance.")
structure(common, "T_DateTimeType",
          "P_LDM_Primitive_PSM::T_Int64 A_seconds; P_LDM_Primitive_PSM::T_UInt32 A_nanoseconds;",
          text="Time since the epoch, UTC.")
structure(common, "T_DurationType",
          "P_LDM_Primitive_PSM::T_Int64 A_seconds; P_LDM_Primitive_PSM::T_UInt32 A_nanoseconds;")
typedef(common, "T_DescriptorType", "T_LongString", base_pkg="LDM_Primitive",
        text="Free text describing a resource.")
typedef(common, "T_Percentage", "T_Float32", base_pkg="LDM_Primitive", text="Percentage 0..100.")
typedef(common, "T_SampleList", "T_Float64", base_pkg="LDM_Primitive",
        declaration="sequence<P_LDM_Primitive_PSM::T_Float64>")
enumeration(common, "T_HealthType", [
    ("Unknown", 0, None), ("Normal", 1, "Operating within limits."),
    ("Degraded", 2, "Operating with reduced capability."), ("Failed", 3, None)],
    text="Health of a resource.")

# ---- GVA_Common
gva = Pkg("GVA_Common", "Types and classes common to every GVA domain.", ["PSM"])
pkgs.append(gva)
structure(gva, "T_MetadataType",
          "P_LDM_Common_PSM::T_DateTimeType A_timeOfDataGeneration; "
          "P_LDM_Common_PSM::T_IdentifierType A_producerID;",
          text="Metadata attached to every published sample.")
enumeration(gva, "T_CommandResponseType", [
    ("Accepted", 0, None), ("Rejected", 1, None), ("Completed", 2, None), ("Failed", 3, None)],
    text="Response of a resource to a command.")
# The GVA identifier every topic carries as its key, over the common identifier.
typedef(gva, "T_IdentifierType", "T_IdentifierType", base_pkg="LDM_Common", register=False,
        text="Identifier of a GVA resource.")
typedef(gva, "T_ConfidentialityLabel", "T_ShortString", base_pkg="LDM_Primitive")
top = Cls(gva, "TopLevel", "Root of every LDM class.", modifier="Abstract")
top.attr("sourceID", "T_IdentifierType", stereos=["key"])
top.attr("metadata", "T_MetadataType")
flush_classes(gva)

# ---- Vehicle_Platform
veh = Pkg("Vehicle_Platform", "Domain of the vehicle platform: hull, power and mobility.", ["Domain"])
pkgs.append(veh)
enumeration(veh, "T_VehicleMode", [("Off", None, None), ("Standby", None, None),
                                   ("Operational", None, "Vehicle is mobile."),
                                   ("Maintenance", None, None)], text="Operating mode of the vehicle.")
typedef(veh, "T_FuelLevel", "T_Percentage", base_pkg="LDM_Common", text="Fuel remaining, percent.")

vehicle = Cls(veh, "Vehicle", "A land vehicle of the GVA fleet.")
vehicle.attr("vehicleId", "T_IdentifierType", stereos=["key"], text="Identifier of the vehicle.")
vehicle.attr("callSign", "T_ShortString")
vehicle.attr("mode", "T_VehicleMode", default="Off")
vehicle.attr("fuelLevel", "T_FuelLevel", multiplicity="0..1")
vehicle.attr("health", "T_HealthType")
vehicle.attr("lastUpdate", "T_DateTimeType")
vehicle.attr_in_place("odometer", "unsigned long long", text="Distance driven in metres.")
vehicle.op("startUp", [("requestedMode", "T_VehicleMode")], "Brings the vehicle out of Off.")
vehicle.op("setMode", [("newMode", "T_VehicleMode"), ("reason", "T_DescriptorType")])
vehicle.op("shutDown", [])

vspec = Cls(veh, "Vehicle_Specification", "Capabilities of a vehicle type.")
vspec.attr("vehicleTypeName", "T_ShortString")
vspec.attr("maxSpeed", "T_Float32", text="Maximum road speed in km/h.")
vspec.attr("amphibiousCapable", "T_Boolean")
vspec.attr("nbcProtectionSupported", "T_Boolean")
vspec.attr("pollingInterval", "T_DurationType")

engine = Cls(veh, "Engine", "Main engine of the vehicle.")
engine.attr("engineId", "T_IdentifierType", stereos=["key"])
engine.attr("rpm", "T_UInt16")
engine.attr("temperature", "T_Float32")
engine.attr("runningHours", "T_UInt32")
engine.attr_predefined("cylinderCount", "int")
engine.attr_predefined("turbocharged", "bool")
engine.attr_in_place("serialNumber", "unsigned long")

espec = Cls(veh, "Engine_Specification", "Capabilities of an engine type.")
espec.attr("engineTypeName", "T_ShortString")
espec.attr("maxPower", "T_Float32")
espec.attr("historySize", "T_UInt16")
espec.attr("hybridCapable", "T_Boolean")

tracked = Cls(veh, "Tracked_Vehicle", "A vehicle running on tracks.")
tracked.attr("trackTension", "T_Float32", multiplicity="2")

pdu = Cls(veh, "Power_Distribution_Unit", "Distributes electrical power to the vehicle systems.")
pdu.attr("pduId", "T_IdentifierType", stereos=["key"])
pdu.attr("busVoltage", "T_Float32")
pdu.attr("outputStates", "T_Boolean", multiplicity="0..*")

compat = Cls(veh, "Compatible_Power_Source", "Power sources the vehicle can be connected to.")
compat.attr("sourceTypeName", "T_ShortString")
compat.attr("nominalVoltage", "T_Float32")

vci = Cls(veh, "Vehicle_Control_Interface", "Commands every vehicle platform accepts.",
          stereos=["interface"], modifier="Abstract")
vci.op("requestMode", [("mode", "T_VehicleMode")])
vci.op("requestShutdown", [("delay", "T_DurationType")])

end_engine, end_engine_back = association(vehicle, engine, "engine", "1", "vehicle", "1", link="Composite")
end_pdu, end_pdu_back = association(vehicle, pdu, "powerUnit", "0..1", "vehicle", "1", link="Aggregation")
end_spec, end_spec_back = association(vehicle, vspec, "specification", "1", "vehicle", "*")
end_espec, _ = association(engine, espec, "specification", "1", "engine", "*")
generalization(tracked, vehicle)
generalization(vehicle, top)

dependency(veh, "LDM_Common", common)
dependency(veh, "GVA_Common", gva)

# use cases and actors
uc_start = gid("uc:Start Vehicle")
uc_health = gid("uc:Monitor Vehicle Health")
uc_maint = gid("uc:Plan Maintenance")
act_driver = gid("actor:Driver")
act_cmdr = gid("actor:Commander")
act_maint = gid("actor:Maintainer")
uc_links = [(act_driver, "Driver", uc_start, "Start Vehicle"),
            (act_cmdr, "Commander", uc_start, "Start Vehicle"),
            (act_cmdr, "Commander", uc_health, "Monitor Vehicle Health"),
            (act_maint, "Maintainer", uc_maint, "Plan Maintenance"),
            (act_maint, "Maintainer", uc_health, "Monitor Vehicle Health")]
actor_ends = {act_driver: [], act_cmdr: [], act_maint: []}
uc_ends = {uc_start: [], uc_health: [], uc_maint: []}
uc_end_elems = []
uc_end_pairs = []
for aid_, aname, uid_, uname in uc_links:
    ea = gid("ucend:%s->%s" % (aname, uname))
    eu = gid("ucend:%s->%s" % (uname, aname))
    actor_ends[aid_].append(ea)
    uc_ends[uid_].append(eu)
    uc_end_pairs.append((ea, aid_, uid_))
    uc_end_elems.append(E("IAssociationEnd", T("_id", ea), T("_name", "its" + uname.replace(" ", "")),
                          T("_multiplicity", "1"),
                          E("_otherClass", handle("IUseCase", uname, uid_, veh.name)),
                          E("_inverse", handle("IAssociationEnd", None, eu, veh.name)),
                          T("_linkType", "Assoc"), T("_navigability", "Navigable")))
    uc_end_elems.append(E("IAssociationEnd", T("_id", eu), T("_name", "its" + aname),
                          T("_multiplicity", "1"),
                          E("_otherClass", handle("IActor", aname, aid_, veh.name)),
                          E("_inverse", handle("IAssociationEnd", None, ea, veh.name)),
                          T("_linkType", "Assoc"), T("_navigability", "NonNavigable")))

uc_elems = [
    E("IUseCase", T("_id", uc_start), T("_name", "Start Vehicle"),
      desc("The crew brings the vehicle from Off to Operational."), aggregates(uc_ends[uc_start])),
    E("IUseCase", T("_id", uc_health), T("_name", "Monitor Vehicle Health"),
      desc("Health of engine and power systems is reported to the crew."),
      aggregates(uc_ends[uc_health])),
    E("IUseCase", T("_id", uc_maint), T("_name", "Plan Maintenance"), aggregates(uc_ends[uc_maint])),
]
act_elems = [
    E("IActor", T("_id", act_driver), T("_name", "Driver"), desc("Drives the vehicle."),
      aggregates(actor_ends[act_driver])),
    E("IActor", T("_id", act_cmdr), T("_name", "Commander"), aggregates(actor_ends[act_cmdr])),
    E("IActor", T("_id", act_maint), T("_name", "Maintainer"), aggregates(actor_ends[act_maint])),
]
veh.aggr += [uc_start, uc_health, uc_maint, act_driver, act_cmdr, act_maint]

# diagrams
dg_bdd = gid("diagram:Vehicle_Platform BDD")
dg_uc = gid("diagram:Vehicle Operations")
dg_sc = gid("diagram:Vehicle Modes")
sc_id = gid("statechart:Vehicle")
veh.aggr += [dg_bdd, dg_uc, dg_sc, sc_id]

diagram_elems = [
    E("IDiagram", T("_id", dg_bdd), T("_name", "Vehicle_Platform Structure"),
      desc("Blocks of the vehicle platform domain."), T("_modifiedTime", MODTIME)),
    E("IUCDiagram", T("_id", dg_uc), T("_name", "Vehicle Operations")),
    E("IStateChartDiagram", T("_id", dg_sc), T("_name", "Vehicle Modes")),
]

# statechart: a root state, four modes, a default transition and labelled transitions
st_root = gid("state:ROOT")
st = {n: gid("state:" + n) for n in ["Off", "Standby", "Operational", "Maintenance"]}
tr_default = gid("trans:default")
trans_defs = [
    ("Off", "Standby", "evPowerOn", None, "initialiseSystems();"),
    ("Standby", "Operational", "evStart", "fuelLevel > 5", None),
    ("Operational", "Standby", "evStop", None, None),
    ("Standby", "Maintenance", "evMaintenance", None, "logEntry();"),
    ("Maintenance", "Standby", "evMaintenanceDone", None, None),
    ("Standby", "Off", "evPowerOff", None, None),
]
state_elems = [E("IState", T("_id", st_root), T("_defaultTrans", tr_default),
                 T("_modifiedTime", MODTIME))]
entry_actions = {"Operational": "enableDrive();", "Maintenance": "lockDrive();",
                 "Standby": "powerAuxiliaries();"}
exit_actions = {"Operational": "disableDrive();", "Maintenance": "unlockDrive();"}


def action(key, body):
    """An action as the tool writes it: an element whose body holds the code."""
    return E("IAction", T("_id", gid("action:" + key)), T("_body", body, attrs={"type": "a"}),
             attrs={"type": "e"})


for n, sid in st.items():
    kids = [T("_id", sid), T("_name", n), T("_parent", st_root)]
    if n in entry_actions:
        kids.append(E("_entryAction", action(n + ".entry", entry_actions[n])))
    if n in exit_actions:
        kids.append(E("_exitAction", action(n + ".exit", exit_actions[n])))
    state_elems.append(E("IState", *kids))

trans_elems = [E("ITransition", T("_id", tr_default),
                 E("_itsTarget", handle("IState", "Off", st["Off"])),
                 T("_itsTrigger", "NULL"), T("_itsGuard", "NULL"), T("_itsAction", "NULL"))]
label_elems = []
trans_ids = [tr_default]
for i, (src, dst, trig, guard, action) in enumerate(trans_defs):
    tid = gid("trans:%s->%s" % (src, dst))
    lid = gid("label:%s->%s" % (src, dst))
    trans_ids.append(tid)
    kids = [T("_id", tid), T("_name", ""),
            E("_itsSource", handle("IState", src, st[src])),
            E("_itsTarget", handle("IState", dst, st[dst])),
            T("_itsTrigger", "NULL"), T("_itsGuard", "NULL"), T("_itsAction", "NULL"),
            # aggregates written with the prefix while the label's own id has none
            aggregates([lid])]
    trans_elems.append(E("ITransition", *kids))
    label_elems.append(E("ILabel", T("_id", lid[5:] if i % 2 else lid),
                         T("_itsTrigger", trig),
                         T("_itsGuard", guard if guard else "NULL"),
                         T("_itsAction", action if action else "NULL")))

statechart = E("IStateChart", T("_id", sc_id), T("_name", "Vehicle"), T("_diagram", dg_sc),
               aggregates([st_root] + list(st.values()) + trans_ids))

# sequence diagram
msc_id = gid("msc:Vehicle Start-up")
roles = [("Commander", "ACTOR", act_cmdr), ("Vehicle", "CLASS", vehicle.id),
         ("Engine", "CLASS", engine.id), ("Power_Distribution_Unit", "CLASS", pdu.id)]
role_ids = {n: gid("role:" + n) for n, _, _ in roles}
role_elems = [E("IClassifierRole", T("_id", role_ids[n]), T("_name", n), T("m_eRoleType", rt),
                E("m_pBase", handle("IActor" if rt == "ACTOR" else "IClass", n, base)))
              for n, rt, base in roles]
msgs = [("1.", "startUp(Operational)", "PRIMITIVE", "Commander", "Vehicle"),
        ("2.", "enablePower()", "PRIMITIVE", "Vehicle", "Power_Distribution_Unit"),
        ("3.", "powerReady", "RETURN", "Power_Distribution_Unit", "Vehicle"),
        ("4.", "crank()", "PRIMITIVE", "Vehicle", "Engine"),
        ("5.", "running", "RETURN", "Engine", "Vehicle"),
        ("6.", "modeChanged(Operational)", "PRIMITIVE", "Vehicle", "Commander")]
msg_elems = [E("IMessage", T("_id", gid("msg:%s" % seq)), T("_name", name), T("m_szSequence", seq),
               T("m_eType", mtype),
               E("m_pSender", handle("IClassifierRole", s, role_ids[s])),
               E("m_pReceiver", handle("IClassifierRole", r, role_ids[r])))
             for seq, name, mtype, s, r in msgs]
msc = E("IMSC", T("_id", msc_id), T("_name", "Vehicle Start-up"),
        desc("Start-up of the vehicle from the commander's station."),
        E("m_pICollaboration", E("ICollaboration",
                                 T("_id", gid("collab:Vehicle Start-up")),
                                 *(role_elems + msg_elems))))
veh.aggr.append(msc_id)

comment = E("IComment", T("_id", gid("comment:modes")), T("_name", "comment_0"),
            E("_description", E("IDescription",
              T("_text", "Vehicle modes follow the GVA power management guidance."))),
            E("Anchors", E("IRPYRawContainer", handle("IClass", "Vehicle", vehicle.id))))
constraint = E("IConstraint", T("_id", gid("constraint:fuel")), T("_name", "FuelRange"),
               T("_text", "fuelLevel shall lie between 0 and 100."))

# class diagram graphics
frame_id = gid("cgi:frame")
items = []
item_ids = []


def add_item(pair):
    item_ids.append(pair[0])
    items.append(pair[1])
    return pair[0]


g_vehicle = add_item(cgi_class("bdd.Vehicle", "IClass", "Vehicle", vehicle.id, 320, 60, 380, 220,
                               fill="255,255,213", line="109,163,217"))
g_engine = add_item(cgi_class("bdd.Engine", "IClass", "Engine", engine.id, 40, 360, 380, 220,
                              fill="255,255,213"))
g_pdu = add_item(cgi_class("bdd.PDU", "IClass", "Power_Distribution_Unit", pdu.id, 460, 360, 360, 120,
                           fill="255,255,213"))
g_vspec = add_item(cgi_class("bdd.Vehicle_Specification", "IClass", "Vehicle_Specification", vspec.id,
                             740, 60, 380, 160, fill="230 240 255"))
g_tracked = add_item(cgi_class("bdd.Tracked_Vehicle", "IClass", "Tracked_Vehicle", tracked.id,
                               860, 360, 300, 80))
g_vci = add_item(cgi_class("bdd.Vehicle_Control_Interface", "IClass", "Vehicle_Control_Interface",
                           vci.id, 40, 60, 240, 70, fill="240,240,240"))
note_id = gid("cgi:bdd.note")
items.append(E("CGIAnnotation", T("_id", note_id),
               E("m_pModelObject", handle("IComment", "comment_0", gid("comment:modes"))),
               E("m_name", E("CGIText", T("m_str", ""), T("m_style", "Arial; 9 0 1"))),
               *box_geometry(1180, 60, 180, 80),
               E("m_pNoteText", E("CGIText",
                                  T("_textRTF", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                    "\\pard\\f0\\fs18 Vehicle modes follow the GVA power%20management "
                                    "guidance.\\par}"))),
               props("255,255,192")))
item_ids.append(note_id)
title_id = gid("cgi:bdd.title")
items.append(E("CGIFreeText", T("_id", title_id),
               E("m_name", E("CGIText", T("m_str", "Vehicle Platform - Structure"),
                             T("m_style", "Arial; 14 1 0"))),
               T("m_points", "2 40 10 420 40")))
item_ids.append(title_id)
box_id = gid("cgi:bdd.box")
items.append(E("CGIBox", T("_id", box_id),
               E("m_name", E("CGIText", T("m_str", "Power and mobility"))),
               *box_geometry(20, 330, 1160, 270), props(None, "128,128,128")))
item_ids.append(box_id)

conns = []
conn_ids = []
for key, end, s, d, sp, tp, style in [
        ("bdd.engine", end_engine, g_vehicle, g_engine, "90 1000", "500 0", 2),
        ("bdd.pdu", end_pdu, g_vehicle, g_pdu, "500 1000", "500 0", None),
        ("bdd.spec", end_spec, g_vehicle, g_vspec, "1000 500", "0 500", 1)]:
    cid, elem = cgi_assoc(key, end, s, d, sp, tp, style)
    conns.append(elem)
    conn_ids.append(cid)
# the generalisation line; the chart lists only its source item
gen_line, gen_elem = cgi_assoc("bdd.gen", gid("gen:Vehicle_Platform.Tracked_Vehicle->Vehicle_Platform.Vehicle"),
                               g_tracked, g_vehicle, "500 0", "900 1000", 2, tag="CGITrans",
                               m2="IGeneralization")
conns.append(gen_elem)

bdd_chart = E("CGIClassChart", T("_id", gid("chart:bdd")),
              E("m_pModelObject", handle("IDiagram", "Vehicle_Platform Structure", dg_bdd)),
              T("m_pRoot", frame_id),
              aggregates(item_ids + conn_ids))

# use case diagram graphics
uc_items = []
uc_item_ids = []
uc_gid = {}
for i, (aid_, aname) in enumerate([(act_driver, "Driver"), (act_cmdr, "Commander"),
                                   (act_maint, "Maintainer")]):
    cid, elem = cgi_class("uc." + aname, "IActor", aname, aid_, 40, 60 + i * 160, 60, 100,
                          tag="CGIBasicClass")
    uc_items.append(elem)
    uc_item_ids.append(cid)
    uc_gid[aid_] = cid
for i, (uid_, uname) in enumerate([(uc_start, "Start Vehicle"), (uc_health, "Monitor Vehicle Health"),
                                   (uc_maint, "Plan Maintenance")]):
    cid, elem = cgi_class("uc." + uname, "IUseCase", uname, uid_, 320, 60 + i * 160, 200, 80,
                          tag="CGIBasicClass")
    uc_items.append(elem)
    uc_item_ids.append(cid)
    uc_gid[uid_] = cid
uc_conn_ids = []
for ea, aid_, uid_ in uc_end_pairs:
    cid, elem = cgi_assoc("uc.line:" + ea, ea, uc_gid[aid_], uc_gid[uid_], "1000 500", "0 500")
    uc_items.append(elem)
    uc_conn_ids.append(cid)
uc_frame = E("CGIBox", T("_id", gid("cgi:uc.boundary")),
             E("m_name", E("CGIText", T("m_str", "Vehicle Platform"))),
             *box_geometry(280, 30, 300, 500))
uc_items.append(uc_frame)
uc_item_ids.append(gid("cgi:uc.boundary"))
uc_chart = E("CGIClassChart", T("_id", gid("chart:uc")),
             E("m_pModelObject", handle("IUCDiagram", "Vehicle Operations", dg_uc)),
             aggregates(uc_item_ids + uc_conn_ids))

# state diagram graphics
sc_items = []
sc_item_ids = []
cgi_state = {}
positions = {"Off": (60, 80), "Standby": (300, 80), "Operational": (560, 80), "Maintenance": (300, 300)}
root_cid = gid("cgi:sc.root")
sc_items.append(E("CGIState", T("_id", root_cid),
                  E("m_pModelObject", handle("IState", "ROOT", st_root)),
                  E("m_name", E("CGIText", T("m_str", "ROOT"))),
                  *box_geometry(20, 20, 800, 420)))
sc_item_ids.append(root_cid)
init_cid = gid("cgi:sc.initial")
sc_items.append(E("CGIState", T("_id", init_cid),
                  T("m_eDefaultVertex", "CYCUS_INITIAL"),
                  *box_geometry(30, 40, 12, 12)))
sc_item_ids.append(init_cid)
for n, sid in st.items():
    cid = gid("cgi:sc." + n)
    x, y = positions[n]
    sc_items.append(E("CGIState", T("_id", cid),
                      E("m_pModelObject", handle("IState", n, sid)),
                      E("m_name", E("CGIText", T("m_str", n))),
                      *box_geometry(x, y, 140, 70),
                      props("204,232,255" if n == "Operational" else None)))
    sc_item_ids.append(cid)
    cgi_state[n] = cid
sc_conn_ids = []
cid, elem = cgi_assoc("sc.default", tr_default, init_cid, cgi_state["Off"], "500 500", "0 500",
                      tag="CGITrans", m2="ITransition")
sc_items.append(elem)
sc_conn_ids.append(cid)
for src, dst, *_ in trans_defs:
    cid, elem = cgi_assoc("sc.%s->%s" % (src, dst), gid("trans:%s->%s" % (src, dst)),
                          cgi_state[src], cgi_state[dst], "1000 500", "0 500", 2,
                          tag="CGITrans", m2="ITransition")
    sc_items.append(elem)
    sc_conn_ids.append(cid)
sc_chart = E("CGIStateChart", T("_id", gid("chart:sc")),
             E("m_pModelObject", handle("IStateChart", "Vehicle", sc_id)),
             aggregates(sc_item_ids + sc_conn_ids))

# assemble the Vehicle_Platform file in the order the tool writes it
flush_classes(veh)
veh.loose += uc_elems + act_elems + uc_end_elems + diagram_elems
veh.loose += state_elems + trans_elems + label_elems + [statechart, msc, comment, constraint]
veh.loose += [bdd_chart] + items + conns + [uc_chart] + uc_items + [sc_chart] + sc_items

# ---- Sensors (with a nested package written inside its package element)
sens = Pkg("Sensors", "Domain of the vehicle's sensors.", ["Domain"])
pkgs.append(sens)
enumeration(sens, "T_SensorState", [("Off", 0, None), ("Initialising", 1, None), ("Ready", 2, None),
                                    ("Faulted", 3, "Sensor reports a fault.")])
typedef(sens, "T_Range", "T_Float32", base_pkg="LDM_Primitive", text="Range in metres.")
# union with case attributes lying loose in the file
un_id = gid("type:T_SensorReading")
TYPES["T_SensorReading"] = ("Sensors", un_id)
case_ids = []
case_elems = []
for cname, ctype, ctext in [("range", "T_Range", "Measured range."),
                            ("bearing", "T_Float32", "Bearing in degrees."),
                            ("statusText", "T_DescriptorType", None)]:
    aid, elem = attribute("T_SensorReading", cname, ctype, text=ctext)
    case_ids.append(aid)
    case_elems.append(elem)
sens.loose.append(E("IType", T("_id", un_id), T("_name", "T_SensorReading"),
                    desc("One reading of any sensor."), T("_kind", "Union"), aggregates(case_ids)))
sens.loose.extend(case_elems)
sens.aggr.append(un_id)

sensor = Cls(sens, "Sensor", "Generic sensor mounted on the vehicle.")
sensor.attr("sensorId", "T_IdentifierType", stereos=["key"])
sensor.attr("state", "T_SensorState")
sensor.attr("lastReading", "T_SensorReading", multiplicity="0..1")
sensor.op("calibrate", [("reference", "T_Range")])

lrf = Cls(sens, "Laser_Range_Finder", "Measures range to a target by laser.")
lrf.attr("lastRange", "T_Range")
lrf.attr("pulseRate", "T_UInt16")
lrf.op("fire", [("pulses", "T_UInt8"), ("label", "T_ConfidentialityLabel")])

lrfspec = Cls(sens, "Laser_Range_Finder_Specification", "Capabilities of a laser range finder type.")
lrfspec.attr("rangefinderTypeName", "T_ShortString")
lrfspec.attr("maxRange", "T_Range")
lrfspec.attr("eyeSafeCapable", "T_Boolean")

cam = Cls(sens, "Camera", "Day or thermal camera.")
cam.attr("zoomLevel", "T_Float32")
cam.attr("frameTimes", "T_DateTimeType", multiplicity="0..*")

camspec = Cls(sens, "Camera_Specification", "Capabilities of a camera type.")
camspec.attr("cameraTypeName", "T_ShortString")
camspec.attr("pollingInterval", "T_DurationType")
camspec.attr("thermalSupported", "T_Boolean")

scompat = Cls(sens, "Sensor_Compatibility", "Which sensors fit which vehicle mounts.")
scompat.attr("sensorTypeName", "T_ShortString")
scompat.attr("mountTypeName", "T_ShortString")

sveh = Cls(sens, "Vehicle_CP", "The vehicle as the sensor domain sees it.")
sveh.attr("vehicleId", "T_IdentifierType", stereos=["key"])

association(lrf, lrfspec, "specification", "1", "rangeFinder", "*")
association(cam, camspec, "specification", "1", "camera", "*")
association(sveh, sensor, "sensors", "0..*", "platform", "1", link="Aggregation")
generalization(lrf, sensor)
generalization(cam, sensor)
dependency(sens, "LDM_Common", common)

# nested packages Sensor_Fusion and Sensor_Calibration, written beside the Sensors package
# element in its file; each owns its elements through its AggregatesList
fus = Pkg("Sensor_Fusion", "Fuses the readings of several sensors into tracks.")
fusion = Cls(fus, "Fusion_Engine", "Combines sensor readings.")
fusion.attr("fusionId", "T_IdentifierType", stereos=["key"])
fusion.attr("updateRate", "T_Float32")
track = Cls(fus, "Track", "An object followed by the fusion engine.")
track.attr("trackId", "T_IdentifierType", stereos=["key"])
track.attr("range", "T_Range")
track.attr("bearing", "T_Float32")
track.attr("history", "T_SampleList", multiplicity="0..*")
association(fusion, track, "tracks", "0..*", "engine", "1", link="Composite")
enumeration(fus, "T_TrackQuality", [("Tentative", 0, None), ("Confirmed", 1, None),
                                    ("Lost", 2, None)])
flush_classes(fus)
sens.nest(fus)

cal = Pkg("Sensor_Calibration", "Calibration records of the sensors.")
enumeration(cal, "T_CalibrationMethod", [("Factory", None, None), ("Field", None, None)])
calrec = Cls(cal, "Calibration_Record", "One calibration of one sensor.")
calrec.attr("sensorId", "T_IdentifierType", stereos=["key"])
calrec.attr("method", "T_CalibrationMethod")
calrec.attr("performed", "T_DateTimeType")
flush_classes(cal)
sens.nest(cal)
flush_classes(sens)

# ---- Navigation
nav = Pkg("Navigation", "Domain of position, heading and navigation aids.", ["Domain"])
pkgs.append(nav)
typedef(nav, "T_Heading", "T_Float64", base_pkg="LDM_Primitive", text="Heading in degrees from north.")
enumeration(nav, "T_NavigationMode", [("GPS", None, None), ("Inertial", None, None),
                                      ("Hybrid", None, None)])
navsys = Cls(nav, "Navigation_System", "Provides the vehicle's position and heading.")
navsys.attr("navId", "T_IdentifierType", stereos=["key"])
navsys.attr("mode", "T_NavigationMode")
navsys.attr("heading", "T_Heading")
navsys.attr("health", "T_HealthType")
navsys.op("selectMode", [("mode", "T_NavigationMode")])
fix = Cls(nav, "Position_Fix", "One position fix.")
fix.attr("fixTime", "T_DateTimeType")
fix.attr("latitude", "T_Float64")
fix.attr("longitude", "T_Float64")
fix.attr("altitude", "T_Float32", multiplicity="0..1")
nveh = Cls(nav, "Vehicle_CP", "The vehicle as the navigation domain sees it.")
nveh.attr("vehicleId", "T_IdentifierType", stereos=["key"])
nsens = Cls(nav, "Sensor_CP", "A sensor that aids navigation.")
nsens.attr("sensorId", "T_IdentifierType", stereos=["key"])
association(navsys, fix, "fixes", "0..*", "navigationSystem", "1", link="Composite")
association(nveh, navsys, "navigation", "1", "platform", "1")
dependency(nav, "LDM_Common", common)
dependency(nav, "Sensors", sens)
flow_id = gid("flow:Sensor_CP->Navigation_System")
nav.loose.append(E("IInformationFlow", T("_id", flow_id), T("_name", "bearingData"),
                   E("end1_", handle("IClass", "Navigation_System", navsys.id)),
                   E("end2_", handle("IClass", "Sensor_CP", nsens.id)),
                   T("direction_", "toEnd1")))
nav.aggr.append(flow_id)
flush_classes(nav)

# nested package Navigation_Aids, stored in its own file; Navigation's file holds a stub
aids = Pkg("Navigation_Aids", "Beacons and landmarks that aid navigation.")
enumeration(aids, "T_BeaconKind", [("Radio", None, None), ("Optical", None, None)])
beacon = Cls(aids, "Beacon", "A fixed beacon with a known position.")
beacon.attr("beaconId", "T_IdentifierType", stereos=["key"])
beacon.attr("kind", "T_BeaconKind")
beacon.attr("latitude", "T_Float64")
beacon.attr("longitude", "T_Float64")
flush_classes(aids)
nav.nest_in_own_file(aids)

# ---- Vehicle_Build_Set
bset = Pkg("Vehicle_Build_Set", "Build set that brings the vehicle domains together.", ["Build_Set"])
pkgs.append(bset)
dependency(bset, "Vehicle_Platform", veh)
dependency(bset, "Sensors", sens)
dependency(bset, "Navigation", nav)

# ---------------------------------------------------------------- project file
# The project file lists the top-level packages as stubs that name their files
# ("<name>.sbsx" in VehicleLDM_rpy), and holds GVA_Common itself, with its content.
proj_id = gid("project:VehicleLDM")
profile_id = gid("pkg:SysMLProfile")
stubs = [E("ISubsystem", T("fileName", p.name), T("_id", p.id), attrs={"type": "e"})
         for p in pkgs if p is not gva]
proj_kids = [E("IProject", T("_id", proj_id), T("_name", "VehicleLDM"),
               T("_modifiedTime", MODTIME),
               desc("Example Land Data Model of a GVA vehicle."),
               E("_defaultSubsystem", handle("ISubsystem", "Vehicle_Platform", veh.id)),
               aggregates([p.id for p in pkgs] + [profile_id]),
               E("Subsystems", E("IRPYRawContainer", T("size", str(len(stubs))), *stubs)))]
for name, sid in STEREO.items():
    proj_kids.append(E("IStereotype", T("_id", sid), T("_name", name),
                       T("_ofMetaClass", STEREO_META[name])))
proj_kids += gva.model_elements()
proj_kids.append(E("ISubsystem", T("_id", profile_id), T("_name", "SysML"),
                   T("_persistAs", "$OMROOT\\Profiles\\SysML\\SysMLProfile_rpy"),
                   T("_partOfTheModelKind", "referenceunit")))

rpy = os.path.join(OUT, RPY)
os.makedirs(rpy, exist_ok=True)
for old in os.listdir(rpy):
    if old.endswith(".sbsx"):
        os.remove(os.path.join(rpy, old))
with open(os.path.join(OUT, "VehicleLDM.rpyx"), "w", newline="\n") as f:
    f.write(archive(proj_kids))
files = [p for p in pkgs if p is not gva]
for p in list(files):
    files += p.own_files
for p in files:
    with open(os.path.join(rpy, p.file_name()), "w", newline="\n") as f:
        f.write(p.render())
print("written", OUT)
