#!/usr/bin/env python3
"""Writes a synthetic Rhapsody project for load, export and conversion benchmarks.

The project has the layout Quillmar reads: <out>/<Name>.rpyx with package stubs, and one
<Name>_rpy/<Package>.sbsx per package holding a flat element list under RHAPSODY-MODEL that
ties classes, attributes, types, literals, generalisations, association ends, statecharts
and class diagrams together by AggregatesList ids. Most of the bytes are diagram graphics,
as in real models. The output depends only on the sizes given (no clock, no randomness).

With --real-layout the project has the shape Rhapsody 8-10 writes on Windows: CRLF line
ends, the project's packages named by `fileName` stubs in the project file, every fifth
package nested in the one before it and stored in its own file named by a stub in its
parent's file, and beside them files the project does not name (an old Default.sbsx and a
backup copy of a package file), which a load does not read.

Example (about 100 MB):
    genmodel.py --out /tmp/big --packages 120 --blocks 40 --attributes 12
    genmodel.py --out /tmp/big --size-mb 100
    genmodel.py --out /tmp/real --size-mb 20 --real-layout
"""

import argparse
import json
import math
import os
import sys

PRIMITIVES = ["Int32", "UInt16", "Float64", "Boolean", "ShortString", "Double", "UInt32",
              "Int64", "MediumString", "Float32"]
TIMESTAMP = "1.2.2024::10:20:30"
BUILD_NO = "2024010101"


class Ids:
    """Deterministic GUIDs: a kind tag and a running number make each one unique."""

    def __init__(self):
        self.counter = 0

    def next(self, kind):
        self.counter += 1
        n = self.counter
        return "%08x-%04x-4%03x-8%03x-%012x" % (0x51a7e000 + kind, (n >> 48) & 0xffff,
                                                  (n >> 36) & 0xfff, (n >> 24) & 0xfff,
                                                  n & 0xffffffffffff)


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def handle(out, ind, metaclass, name, guid, subsystem="", filename="", tag="IHandle"):
    out.append('%s<%s type="a">\n' % (ind, tag))
    out.append("%s\t<_hm2Class>%s</_hm2Class>\n" % (ind, metaclass))
    if filename:
        out.append("%s\t<_hfilename type=\"a\">%s</_hfilename>\n" % (ind, filename))
    if subsystem:
        out.append("%s\t<_hsubsystem type=\"a\">%s</_hsubsystem>\n" % (ind, subsystem))
    if name:
        out.append("%s\t<_hname type=\"a\">%s</_hname>\n" % (ind, esc(name)))
    out.append("%s\t<_hid>GUID %s</_hid>\n" % (ind, guid))
    out.append("%s</%s>\n" % (ind, tag))


def aggregates(out, ind, ids):
    out.append("%s<AggregatesList type=\"e\">\n" % ind)
    for i in ids:
        out.append("%s\t<value>GUID %s</value>\n" % (ind, i))
    out.append("%s</AggregatesList>\n" % ind)


def stereotypes(out, ind, name, guid):
    out.append("%s<Stereotypes type=\"c\">\n%s\t<IRPYRawContainer>\n%s\t\t<size>1</size>\n"
               % (ind, ind, ind))
    handle(out, ind + "\t\t", "IStereotype", name, guid, "Profile", "Profile.sbsx")
    out.append("%s\t</IRPYRawContainer>\n%s</Stereotypes>\n" % (ind, ind))


def description(out, ind, text):
    out.append("%s<_description type=\"a\">\n%s\t<IDescription type=\"e\">\n"
               "%s\t\t<_textRTF>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 %s\\par}"
               "</_textRTF>\n%s\t\t<_text>%s</_text>\n%s\t</IDescription>\n%s</_description>\n"
               % (ind, ind, ind, esc(text), ind, esc(text), ind, ind))


def graphic_properties(out, ind, fill, line):
    props = [("Fill.FillColor", fill), ("Line.LineColor", line), ("Line.LineWidth", "1"),
             ("Font.Font", "Arial"), ("Font.Size", "10"), ("Font.Weight@Child.NameCompartment@Name", "700"),
             ("General.Graphics.ShowName", "Name_only"), ("ObjectModelGe.Class.ShowAttributes", "All"),
             ("ObjectModelGe.Class.ShowOperations", "None"), ("ObjectModelGe.Class.ShowStereotype", "Label"),
             ("Format.Class.DefaultSize", "0,0,110,120"), ("General.Graphics.ShowLabels", "False")]
    out.append("%s<_properties type=\"c\">\n%s\t<IPropertyContainer>\n%s\t\t<Subjects type=\"c\">\n"
               "%s\t\t\t<IRPYRawContainer>\n%s\t\t\t\t<size>%d</size>\n"
               % (ind, ind, ind, ind, ind, len(props)))
    for key, value in props:
        out.append("%s\t\t\t\t<IPropertySubject>\n%s\t\t\t\t\t<_Name>%s</_Name>\n"
                   "%s\t\t\t\t\t<_Value>%s</_Value>\n%s\t\t\t\t\t<_Type>String</_Type>\n"
                   "%s\t\t\t\t</IPropertySubject>\n" % (ind, ind, key, ind, value, ind, ind))
    out.append("%s\t\t\t</IRPYRawContainer>\n%s\t\t</Subjects>\n%s\t</IPropertyContainer>\n%s</_properties>\n"
               % (ind, ind, ind, ind))


class Generator:
    def __init__(self, name, packages, blocks, attributes, real_layout=False):
        self.real = real_layout
        self.name = name
        self.packages = packages
        self.blocks = blocks
        self.attributes = attributes
        self.ids = Ids()
        self.stats = {"packages": packages, "classes": 0, "attributes": 0, "types": 0,
                      "literals": 0, "associationEnds": 0, "associationsAttached": 0,
                      "generalizations": 0, "diagrams": 0, "diagramItems": 0,
                      "diagramConnections": 0, "statecharts": 0, "states": 0, "transitions": 0,
                      "useCases": 0, "actors": 0, "dependencies": 0, "comments": 0,
                      "elementCount": 0, "stereotypesInProject": 0, "bytes": 0}
        self.profile_stereo = [("Domain", self.ids.next(1)), ("Entity", self.ids.next(1)),
                               ("key", self.ids.next(1))]
        # Fixed ids of every package and class first, so that cross-package references can
        # name them before their file is written.
        self.pkg = []
        for p in range(packages):
            pname = "Domain_%03d" % p
            info = {"name": pname, "guid": self.ids.next(2), "blocks": [], "types": []}
            for b in range(blocks):
                info["blocks"].append({"name": "Block_%03d_%03d" % (p, b), "guid": self.ids.next(3)})
            for t in range(3):
                info["types"].append({"name": "T_Kind_%03d_%d" % (p, t), "guid": self.ids.next(6)})
            info["types"].append({"name": "T_Count_%03d" % p, "guid": self.ids.next(6)})
            self.pkg.append(info)
        # Real layout: every fifth package is nested in the one before it.
        self.parent = {}
        if real_layout:
            for p in range(4, packages, 5):
                self.parent[p] = p - 1
        # Cross-package association ends: the end in package p and its inverse in p+1.
        self.cross = {}
        if packages > 1:
            for p in range(packages):
                q = (p + 1) % packages
                for b in range(0, blocks, 4):
                    self.cross[(p, b)] = (self.ids.next(12), self.ids.next(12), q)

    def project_file(self):
        out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
               '<RhapsodyArchive version="1">\n',
               "\t<version>9.0.1</version>\n\t<lang>C++</lang>\n\t<BuildNo>%s</BuildNo>\n" % BUILD_NO,
               "\t<RHAPSODY-MODEL>\n"]
        pid = self.ids.next(1)
        out.append("\t\t<IProject type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                   "\t\t\t<_modifiedTime>%s</_modifiedTime>\n" % (pid, self.name, TIMESTAMP))
        top = [p for i, p in enumerate(self.pkg) if i not in self.parent]
        aggregates(out, "\t\t\t", [p["guid"] for p in top])
        out.append("\t\t\t<defaultSubsystem type=\"a\">\n")
        if self.pkg:
            handle(out, "\t\t\t\t", "ISubsystem", self.pkg[0]["name"], self.pkg[0]["guid"])
        out.append("\t\t\t</defaultSubsystem>\n")
        if self.real:
            # The packages as Rhapsody names them: stubs with the file name and id only.
            out.append("\t\t\t<Subsystems type=\"e\">\n\t\t\t\t<IRPYRawContainer>\n"
                       "\t\t\t\t\t<size>%d</size>\n" % len(top))
            for p in top:
                stub(out, "\t\t\t\t\t", p)
            out.append("\t\t\t\t</IRPYRawContainer>\n\t\t\t</Subsystems>\n")
        out.append("\t\t</IProject>\n")
        for sname, sguid in self.profile_stereo:
            out.append("\t\t<IStereotype type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                       "\t\t\t<_ofMetaClass>Class</_ofMetaClass>\n\t\t</IStereotype>\n" % (sguid, sname))
            self.stats["stereotypesInProject"] += 1
            self.stats["elementCount"] += 1
        for p in ([] if self.real else self.pkg):
            out.append("\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                       "\t\t\t<_persistAs>%s_rpy\\%s</_persistAs>\n"
                       "\t\t\t<_partOfTheModelKind>explicit</_partOfTheModelKind>\n"
                       "\t\t</ISubsystem>\n" % (p["guid"], p["name"], self.name, p["name"]))
            self.stats["elementCount"] += 1
        out.append("\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n")
        return "".join(out)

    def package_file(self, p):
        ids = self.ids
        st = self.stats
        info = self.pkg[p]
        pname = info["name"]
        blocks = info["blocks"]
        nb = len(blocks)
        fname = pname + ".sbsx"
        body = []          # model elements after the ISubsystem
        graphics = []      # diagram graphics, written last as Rhapsody does
        pkg_aggr = []

        # Types: three enumerations with literals, one bounded typedef.
        for t, tinfo in enumerate(info["types"]):
            pkg_aggr.append(tinfo["guid"])
            st["types"] += 1
            st["elementCount"] += 1
            if t < 3:
                lits = [ids.next(8) for _ in range(4)]
                body.append("\t\t<IType type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                            "\t\t\t<_kind>Enumeration</_kind>\n" % (tinfo["guid"], tinfo["name"]))
                description(body, "\t\t\t", "Kinds of %s in %s" % (tinfo["name"], pname))
                aggregates(body, "\t\t\t", lits)
                body.append("\t\t</IType>\n")
                for k, lid in enumerate(lits):
                    body.append("\t\t<IEnumerationLiteral type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                                "\t\t\t<_name>Value%d</_name>\n\t\t\t<_value>%d</_value>\n"
                                "\t\t</IEnumerationLiteral>\n" % (lid, k, k))
                    st["literals"] += 1
                    st["elementCount"] += 1
            else:
                body.append("\t\t<IType type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                            "\t\t\t<_kind>Typedef</_kind>\n\t\t\t<_typedefBaseType type=\"a\">\n"
                            % (tinfo["guid"], tinfo["name"]))
                handle(body, "\t\t\t\t", "IType", "UInt32", ids.next(6), "LDM_Primitive")
                body.append("\t\t\t</_typedefBaseType>\n\t\t\t<_typedefMultiplicity>16</_typedefMultiplicity>\n"
                            "\t\t</IType>\n")

        # Blocks with their loose attributes, generalisations and association ends.
        class_ends = []    # (end id, owner index, far index, inverse id, composite)
        for b in range(nb):
            e1, e2 = ids.next(12), ids.next(12)
            class_ends.append((e1, b, (b + 1) % nb, e2, True))
            class_ends.append((e2, (b + 1) % nb, b, e1, False))
        owned_ends = [[] for _ in range(nb)]
        for end in class_ends:
            owned_ends[end[1]].append(end[0])
        for b in range(nb):
            if (p, b) in self.cross:
                owned_ends[b].append(self.cross[(p, b)][0])
            prev = (p - 1) % self.packages
            if self.packages > 1 and (prev, b) in self.cross:
                owned_ends[b].append(self.cross[(prev, b)][1])

        attr_ids = []
        for b, blk in enumerate(blocks):
            pkg_aggr.append(blk["guid"])
            a_ids = [ids.next(4) for _ in range(self.attributes)]
            attr_ids.append(a_ids)
            gen_id = ids.next(11) if b % 5 == 4 else None
            aggr = list(a_ids) + owned_ends[b] + ([gen_id] if gen_id else [])
            body.append("\t\t<IClass type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                        "\t\t\t<_modifiedTimeWeak>%s</_modifiedTimeWeak>\n" % (blk["guid"], blk["name"], TIMESTAMP))
            sname, sguid = self.profile_stereo[1]
            stereotypes(body, "\t\t\t", sname, sguid)
            description(body, "\t\t\t", "Block %d of %s: holds the state of one %s." % (b, pname, blk["name"]))
            aggregates(body, "\t\t\t", aggr)
            body.append("\t\t\t<_classModifier>%s</_classModifier>\n" % ("Abstract" if b % 10 == 9 else "Unspecified"))
            body.append("\t\t</IClass>\n")
            st["classes"] += 1
            st["elementCount"] += 1
            if gen_id:
                base = blocks[b - 1]
                body.append("\t\t<IGeneralization type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                            "\t\t\t<_dependsOn type=\"a\">\n" % gen_id)
                handle(body, "\t\t\t\t", "IClass", base["name"], base["guid"], pname, fname)
                body.append("\t\t\t</_dependsOn>\n\t\t\t<_isVirtual>0</_isVirtual>\n\t\t</IGeneralization>\n")
                st["generalizations"] += 1
            for k, aid in enumerate(a_ids):
                if k % 3 == 2:
                    t = info["types"][k % 4] if k % 6 != 5 or p == 0 else self.pkg[p - 1]["types"][0]
                    tname, tguid = t["name"], t["guid"]
                    tpkg = pname if t in info["types"] else self.pkg[p - 1]["name"]
                    tfile = tpkg + ".sbsx"
                else:
                    tname, tguid, tpkg, tfile = PRIMITIVES[(b + k) % len(PRIMITIVES)], ids.next(6), "LDM_Primitive", "LDM_Primitive.sbsx"
                body.append("\t\t<IAttribute type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>attr%02d</_name>\n"
                            % (aid, k))
                if k == 0:
                    sname, sguid = self.profile_stereo[2]
                    stereotypes(body, "\t\t\t", sname, sguid)
                description(body, "\t\t\t", "Attribute %d of %s, measured in units of its type." % (k, blk["name"]))
                body.append("\t\t\t<_typeOf type=\"a\">\n")
                handle(body, "\t\t\t\t", "IType", tname, tguid, tpkg, tfile)
                body.append("\t\t\t</_typeOf>\n\t\t\t<_protection>iPublic</_protection>\n"
                            "\t\t\t<_multiplicity>%s</_multiplicity>\n\t\t\t<_isStatic>0</_isStatic>\n"
                            "\t\t</IAttribute>\n" % ("0..*" if k % 7 == 6 else "1"))
                st["attributes"] += 1
                st["elementCount"] += 1

        def assoc_end(end_id, far_name, far_guid, far_pkg, inverse, composite, role):
            body.append("\t\t<IAssociationEnd type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                        "\t\t\t<_multiplicity>%s</_multiplicity>\n\t\t\t<_otherClass type=\"r\">\n"
                        % (end_id, role, "0..*" if composite else "1"))
            handle(body, "\t\t\t\t", "IClass", far_name, far_guid, far_pkg, far_pkg + ".sbsx")
            body.append("\t\t\t</_otherClass>\n\t\t\t<_inverse type=\"r\">\n")
            handle(body, "\t\t\t\t", "IAssociationEnd", "", inverse)
            body.append("\t\t\t</_inverse>\n\t\t\t<_linkType>%s</_linkType>\n"
                        "\t\t\t<_navigability>Navigable</_navigability>\n\t\t</IAssociationEnd>\n"
                        % ("Composite" if composite else "Assoc"))
            st["associationEnds"] += 1
            st["elementCount"] += 1

        for end_id, owner, far, inverse, composite in class_ends:
            assoc_end(end_id, blocks[far]["name"], blocks[far]["guid"], pname, inverse, composite,
                      "its%s" % blocks[far]["name"])
            st["associationsAttached"] += 1
        for b in range(nb):
            if (p, b) in self.cross:
                e, inv, q = self.cross[(p, b)]
                far = self.pkg[q]["blocks"][b]
                assoc_end(e, far["name"], far["guid"], self.pkg[q]["name"], inv, False, "its" + far["name"])
            prev = (p - 1) % self.packages
            if self.packages > 1 and (prev, b) in self.cross:
                e, inv, _ = self.cross[(prev, b)]
                far = self.pkg[prev]["blocks"][b]
                assoc_end(inv, far["name"], far["guid"], self.pkg[prev]["name"], e, False, "its" + far["name"])

        # Dependency on the previous package and a comment.
        if p > 0:
            dep = ids.next(11)
            prevp = self.pkg[p - 1]
            body.append("\t\t<IDependency type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
                        "\t\t\t<_dependsOn type=\"a\">\n" % (dep, prevp["name"]))
            handle(body, "\t\t\t\t", "ISubsystem", prevp["name"], prevp["guid"])
            body.append("\t\t\t</_dependsOn>\n\t\t\t<_dependent type=\"a\">\n")
            handle(body, "\t\t\t\t", "ISubsystem", pname, info["guid"])
            body.append("\t\t\t</_dependent>\n\t\t</IDependency>\n")
            pkg_aggr.append(dep)
            st["dependencies"] += 1
        cid = ids.next(13)
        body.append("\t\t<IComment type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>comment_0</_name>\n"
                    "\t\t\t<_text>Generated domain %s with %d blocks.</_text>\n\t\t</IComment>\n"
                    % (cid, pname, nb))
        pkg_aggr.append(cid)
        st["comments"] += 1

        # Use case and actor joined by an association.
        uc, actor, ue, ae = ids.next(17), ids.next(18), ids.next(12), ids.next(12)
        body.append("\t\t<IUseCase type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>Operate %s</_name>\n"
                    % (uc, pname))
        aggregates(body, "\t\t\t", [ue])
        body.append("\t\t</IUseCase>\n\t\t<IActor type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                    "\t\t\t<_name>Operator</_name>\n" % actor)
        aggregates(body, "\t\t\t", [ae])
        body.append("\t\t</IActor>\n")
        for end_id, far_name, far_guid, inv in ((ue, "Operator", actor, ae), (ae, "Operate", uc, ue)):
            body.append("\t\t<IAssociationEnd type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>its%s</_name>\n"
                        "\t\t\t<_otherClass type=\"r\">\n" % (end_id, far_name.replace(" ", "")))
            handle(body, "\t\t\t\t", "IActor" if far_name == "Operator" else "IUseCase", far_name, far_guid)
            body.append("\t\t\t</_otherClass>\n\t\t\t<_inverse type=\"r\">\n")
            handle(body, "\t\t\t\t", "IAssociationEnd", "", inv)
            body.append("\t\t\t</_inverse>\n\t\t\t<_linkType>Assoc</_linkType>\n\t\t</IAssociationEnd>\n")
            st["associationEnds"] += 1
            st["elementCount"] += 1
        pkg_aggr += [uc, actor]
        st["useCases"] += 1
        st["actors"] += 1
        st["elementCount"] += 2

        # Statechart of the package's first block with states, transitions and labels.
        sc, scd = ids.next(21), ids.next(14)
        state_names = ["", "Idle", "Starting", "Running", "Stopping", "Fault"]
        states = [ids.next(19) for _ in state_names]
        trans = [ids.next(20) for _ in range(len(state_names))]
        labels = [ids.next(16) for _ in range(len(state_names))]
        body.append("\t\t<IStateChart type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s_Behaviour</_name>\n"
                    "\t\t\t<_diagram>GUID %s</_diagram>\n" % (sc, blocks[0]["name"] if nb else pname, scd))
        aggregates(body, "\t\t\t", states + trans)
        body.append("\t\t</IStateChart>\n")
        st["statecharts"] += 1
        st["elementCount"] += 1
        for i, sid in enumerate(states):
            body.append("\t\t<IState type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n" % sid)
            if i == 0:
                body.append("\t\t\t<_defaultTrans>GUID %s</_defaultTrans>\n\t\t\t<_parent>GUID %s</_parent>\n"
                            % (trans[0], states[1]))
            else:
                body.append("\t\t\t<_name>%s</_name>\n\t\t\t<_entryAction>enter%s();</_entryAction>\n"
                            % (state_names[i], state_names[i]))
            body.append("\t\t</IState>\n")
            st["states"] += 1
            st["elementCount"] += 1
        for i, tid in enumerate(trans):
            src = states[i]
            dst = states[1] if i == 0 else states[i % (len(states) - 1) + 1]
            body.append("\t\t<ITransition type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                        "\t\t\t<_itsSource type=\"s\">GUID %s</_itsSource>\n\t\t\t<_itsTarget type=\"r\">\n"
                        % (tid, src))
            handle(body, "\t\t\t\t", "IState", state_names[1], dst)
            body.append("\t\t\t</_itsTarget>\n\t\t\t<_itsGuard>NULL</_itsGuard>\n")
            aggregates(body, "\t\t\t", [labels[i]])
            body.append("\t\t</ITransition>\n\t\t<ILabel type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                        "\t\t\t<_itsTrigger>ev%d</_itsTrigger>\n\t\t\t<_itsGuard>NULL</_itsGuard>\n"
                        "\t\t\t<_itsAction>act%d();</_itsAction>\n\t\t</ILabel>\n" % (labels[i], i, i))
            st["transitions"] += 1
            st["elementCount"] += 1
        body.append("\t\t<IStateChartDiagram type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                    "\t\t\t<_name>%s statechart</_name>\n\t\t</IStateChartDiagram>\n" % (scd, pname))
        pkg_aggr += [sc, scd]
        st["diagrams"] += 1
        st["elementCount"] += 1
        chart = ids.next(30)
        g_states = [ids.next(31) for _ in states]
        g_trans = [ids.next(32) for _ in trans]
        graphics.append("\t\t<CGIStateChart type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<m_pModelObject type=\"r\">\n"
                        % chart)
        handle(graphics, "\t\t\t\t", "IStateChart", "", sc)
        graphics.append("\t\t\t</m_pModelObject>\n")
        aggregates(graphics, "\t\t\t", g_states + g_trans)
        graphics.append("\t\t</CGIStateChart>\n")
        for i, gid in enumerate(g_states):
            graphics.append("\t\t<CGIState type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<m_pModelObject type=\"r\">\n"
                            % gid)
            handle(graphics, "\t\t\t\t", "IState", state_names[i], states[i])
            graphics.append("\t\t\t</m_pModelObject>\n\t\t\t<m_name type=\"a\">\n\t\t\t\t<CGIText>\n"
                            "\t\t\t\t\t<m_str>%s</m_str>\n\t\t\t\t</CGIText>\n\t\t\t</m_name>\n"
                            "\t\t\t<m_transform>0.12 0 0 0.12 %d %d</m_transform>\n"
                            "\t\t\t<m_polygon>4 0 0  0 500  1000 500  1000 0 </m_polygon>\n"
                            % (state_names[i], 40 + 160 * i, 60))
            if i == 0:
                graphics.append("\t\t\t<m_eDefaultVertex>CYCUS_INITIAL</m_eDefaultVertex>\n")
            graphics_props(graphics)
            graphics.append("\t\t</CGIState>\n")
        for i, gid in enumerate(g_trans):
            src = g_states[i]
            dst = g_states[1] if i == 0 else g_states[i % (len(states) - 1) + 1]
            connection(graphics, "CGITrans", gid, "ITransition", trans[i], src, dst)

        # Class diagrams: one per group of 20 blocks, drawing the blocks and association ends.
        # Each group is drawn twice, as real models show blocks on several views.
        group = 20
        for start, view in ((s, v) for s in range(0, nb, group) for v in ("Blocks", "Relations")):
            diag, chart = ids.next(14), ids.next(30)
            part = range(start, min(nb, start + group))
            body.append("\t\t<IDiagram type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s %s %d</_name>\n"
                        "\t\t\t<_modifiedTimeWeak>%s</_modifiedTimeWeak>\n\t\t\t<_lastModifiedTime>%s</_lastModifiedTime>\n"
                        "\t\t</IDiagram>\n" % (diag, pname, view, start // group + 1, TIMESTAMP, TIMESTAMP))
            pkg_aggr.append(diag)
            st["diagrams"] += 1
            st["elementCount"] += 1
            g_items = {b: ids.next(33) for b in part}
            g_conns = []
            for end_id, owner, far, inverse, composite in class_ends:
                if owner in g_items and far in g_items:
                    g_conns.append((ids.next(34), end_id, g_items[owner], g_items[far]))
            graphics.append("\t\t<CGIClassChart type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                            "\t\t\t<m_pModelObject type=\"r\">\n" % chart)
            handle(graphics, "\t\t\t\t", "IDiagram", "", diag)
            graphics.append("\t\t\t</m_pModelObject>\n\t\t\t<m_drawBehavior>4096</m_drawBehavior>\n"
                            "\t\t\t<m_bScaleWithZoom>1</m_bScaleWithZoom>\n\t\t\t<m_arrowStyle>1</m_arrowStyle>\n")
            aggregates(graphics, "\t\t\t", [g_items[b] for b in part] + [c[0] for c in g_conns])
            graphics.append("\t\t</CGIClassChart>\n")
            for n, b in enumerate(part):
                blk = blocks[b]
                x, y = 40 + (n % 5) * 260, 40 + (n // 5) * 320
                graphics.append("\t\t<CGIClass type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n" % g_items[b])
                graphic_properties(graphics, "\t\t\t", "255,255,%d" % (128 + n * 5), "0,0,%d" % (n * 10))
                graphics.append("\t\t\t<m_pModelObject type=\"r\">\n")
                handle(graphics, "\t\t\t\t", "IClass", blk["name"], blk["guid"], pname, fname)
                graphics.append("\t\t\t</m_pModelObject>\n\t\t\t<m_pParent>GUID %s</m_pParent>\n"
                                "\t\t\t<m_name type=\"a\">\n\t\t\t\t<CGIText>\n\t\t\t\t\t<m_str>%s</m_str>\n"
                                "\t\t\t\t\t<m_style>Arial;10 1 0</m_style>\n\t\t\t\t\t<m_color>0</m_color>\n"
                                "\t\t\t\t\t<m_position>1 0 0</m_position>\n\t\t\t\t</CGIText>\n\t\t\t</m_name>\n"
                                "\t\t\t<m_drawBehavior>2056</m_drawBehavior>\n"
                                "\t\t\t<m_transform>0.2 0 0 0.25 %d %d</m_transform>\n"
                                "\t\t\t<m_bIsPreferencesInitialized>1</m_bIsPreferencesInitialized>\n"
                                "\t\t\t<m_AdditionalLabel type=\"a\">\n\t\t\t\t<CGIText>\n"
                                "\t\t\t\t\t<m_str>&lt;&lt;Entity&gt;&gt;</m_str>\n"
                                "\t\t\t\t\t<m_style>Arial;8 0 1</m_style>\n\t\t\t\t</CGIText>\n"
                                "\t\t\t</m_AdditionalLabel>\n"
                                "\t\t\t<m_polygon>4 0 0  0 1200  1100 1200  1100 0 </m_polygon>\n"
                                "\t\t\t<m_nNameFormat>0</m_nNameFormat>\n\t\t\t<m_nIsNameFormat>0</m_nIsNameFormat>\n"
                                "\t\t\t<Compartments type=\"e\">\n\t\t\t\t<IRPYRawContainer>\n\t\t\t\t\t<size>1</size>\n"
                                "\t\t\t\t\t<CGICompartment>\n\t\t\t\t\t\t<_id>GUID %s</_id>\n"
                                "\t\t\t\t\t\t<m_name>Attribute</m_name>\n\t\t\t\t\t\t<m_displayOption>Explicit</m_displayOption>\n"
                                "\t\t\t\t\t\t<Items type=\"e\">\n\t\t\t\t\t\t\t<IRPYRawContainer>\n"
                                "\t\t\t\t\t\t\t\t<size>%d</size>\n"
                                % (chart, blk["name"], x, y, ids.next(35), len(attr_ids[b])))
                for k, aid in enumerate(attr_ids[b]):
                    handle(graphics, "\t\t\t\t\t\t\t\t", "IAttribute", "attr%02d" % k, aid, pname, fname)
                graphics.append("\t\t\t\t\t\t\t</IRPYRawContainer>\n\t\t\t\t\t\t</Items>\n"
                                "\t\t\t\t\t</CGICompartment>\n\t\t\t\t</IRPYRawContainer>\n"
                                "\t\t\t</Compartments>\n\t\t</CGIClass>\n")
                st["diagramItems"] += 1
            for gid, end_id, src, dst in g_conns:
                connection(graphics, "CGIAssociationEnd", gid, "IAssociationEnd", end_id, src, dst)
                st["diagramConnections"] += 1
            # One note per diagram.
            note = ids.next(36)
            graphics.append("\t\t<CGIAnnotation type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n"
                            "\t\t\t<m_transform>1 0 0 1 1400 40</m_transform>\n"
                            "\t\t\t<m_polygon>4 0 0  0 80  200 80  200 0 </m_polygon>\n"
                            "\t\t\t<m_pNoteText type=\"a\">\n\t\t\t\t<CGIText>\n"
                            "\t\t\t\t\t<_textRTF>{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 Generated view %d\\par}</_textRTF>\n"
                            "\t\t\t\t</CGIText>\n\t\t\t</m_pNoteText>\n\t\t</CGIAnnotation>\n"
                            % (note, start // group + 1))
        st["diagramItems"] += len(g_states)
        st["diagramConnections"] += len(g_trans)

        persist = "" if self.real else "\t\t\t<_persistAs>%s_rpy\\%s</_persistAs>\n" % (self.name, pname)
        out = ['<?xml version="1.0" encoding="UTF-8"?>\n<RhapsodyArchive version="1">\n',
               "\t<version>9.0.1</version>\n\t<lang>C++</lang>\n\t<BuildNo>%s</BuildNo>\n" % BUILD_NO,
               "\t<RHAPSODY-MODEL>\n",
               "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>%s</_name>\n"
               "\t\t\t<_modifiedTimeWeak>%s</_modifiedTimeWeak>\n%s"
               "\t\t\t<_partOfTheModelKind>explicit</_partOfTheModelKind>\n"
               % (info["guid"], pname, TIMESTAMP, persist)]
        sname, sguid = self.profile_stereo[0]
        stereotypes(out, "\t\t\t", sname, sguid)
        description(out, "\t\t\t", "Domain %s of the generated benchmark model." % pname)
        # Nested packages are aggregated by their parent and named by a stub after its
        # elements, each stored in its own file.
        nested = [self.pkg[c] for c, parent in sorted(self.parent.items()) if parent == p]
        aggregates(out, "\t\t\t", pkg_aggr + [n["guid"] for n in nested])
        out.append("\t\t</ISubsystem>\n")
        out += body
        out += graphics
        for n in nested:
            stub(out, "\t\t", n)
        out.append("\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n")
        return "".join(out)

    def write(self, out_dir):
        rpy = os.path.join(out_dir, self.name + "_rpy")
        os.makedirs(rpy, exist_ok=True)
        # Package files of an earlier, larger run would be loaded too.
        for old in os.listdir(rpy):
            if old.endswith(".sbsx"):
                os.remove(os.path.join(rpy, old))
        total = 0
        text = self.encode(self.project_file())
        with open(os.path.join(out_dir, self.name + ".rpyx"), "wb") as f:
            f.write(text)
        total += len(text)
        for p, info in enumerate(self.pkg):
            text = self.encode(self.package_file(p))
            with open(os.path.join(out_dir, self.name + "_rpy", info["name"] + ".sbsx"), "wb") as f:
                f.write(text)
            total += len(text)
            if self.real and p == 0:
                # Files the project does not name: a backup of its first package file and an
                # old default package. A load reads neither; "bytes" counts what it reads.
                with open(os.path.join(rpy, info["name"] + "_bak.sbsx"), "wb") as f:
                    f.write(text)
        if self.real:
            old = ('<?xml version="1.0" encoding="UTF-8"?>\n<RhapsodyArchive version="1">\n\t<RHAPSODY-MODEL>\n'
                   '\t\t<ISubsystem type="e">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<_name>Default</_name>\n'
                   '\t\t</ISubsystem>\n\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n' % self.ids.next(2))
            with open(os.path.join(rpy, "Default.sbsx"), "wb") as f:
                f.write(self.encode(old))
        self.stats["bytes"] = total
        return total

    def encode(self, text):
        """The file's bytes: UTF-8, with Windows line ends in the real layout."""
        if self.real:
            text = text.replace("\n", "\r\n")
        return text.encode("utf-8")


def stub(out, ind, info):
    """A package stored in its own file, as its owner names it."""
    out.append('%s<ISubsystem type="e">\n%s\t<fileName>%s</fileName>\n%s\t<_id>GUID %s</_id>\n%s</ISubsystem>\n'
               % (ind, ind, info["name"], ind, info["guid"], ind))


def graphics_props(out):
    graphic_properties(out, "\t\t\t", "255,255,220", "0,0,0")


def connection(out, tag, gid, metaclass, model_id, src, dst):
    out.append("\t\t<%s type=\"e\">\n\t\t\t<_id>GUID %s</_id>\n\t\t\t<m_pModelObject type=\"r\">\n" % (tag, gid))
    handle(out, "\t\t\t\t", metaclass, "", model_id)
    out.append("\t\t\t</m_pModelObject>\n\t\t\t<m_pSource>GUID %s</m_pSource>\n"
               "\t\t\t<m_SourcePort>512 300</m_SourcePort>\n\t\t\t<m_pTarget>GUID %s</m_pTarget>\n"
               "\t\t\t<m_TargetPort>480 620</m_TargetPort>\n\t\t\t<m_line_style>2</m_line_style>\n"
               "\t\t\t<m_arrow type=\"a\">0 </m_arrow>\n\t\t\t<m_bIsPreferencesInitialized>1</m_bIsPreferencesInitialized>\n"
               "\t\t</%s>\n" % (src, dst, tag))


def bytes_per_package(blocks, attributes, real_layout=False):
    """Size of one package file for the given shape, measured on a two-package sample."""
    gen = Generator("Sample", 2, blocks, attributes, real_layout)
    return len(gen.encode(gen.package_file(0)))


def main(argv):
    ap = argparse.ArgumentParser(description="Write a synthetic Rhapsody project (.rpyx + _rpy/*.sbsx).")
    ap.add_argument("--out", required=True, help="output folder (created when missing)")
    ap.add_argument("--name", default="BenchModel", help="project name (default: BenchModel)")
    ap.add_argument("--packages", type=int, default=10, help="number of packages")
    ap.add_argument("--blocks", type=int, default=40, help="blocks per package")
    ap.add_argument("--attributes", type=int, default=12, help="attributes per block")
    ap.add_argument("--size-mb", type=float, default=0,
                    help="choose the number of packages to reach about this many MB (1 MB = 10^6 bytes)")
    ap.add_argument("--real-layout", action="store_true",
                    help="write the shape Rhapsody writes on Windows: CRLF line ends, fileName stubs, "
                         "nested packages in their own files, unlisted files beside them")
    ap.add_argument("--stats", help="write the expected counts as JSON to this file "
                                    "(default: <out>/<name>.stats.json)")
    args = ap.parse_args(argv)
    if args.blocks < 1 or args.attributes < 0 or args.packages < 1:
        ap.error("sizes must be positive")
    packages = args.packages
    if args.size_mb > 0:
        per = bytes_per_package(args.blocks, args.attributes, args.real_layout)
        packages = max(1, int(math.ceil(args.size_mb * 1e6 / per)))
    gen = Generator(args.name, packages, args.blocks, args.attributes, args.real_layout)
    total = gen.write(args.out)
    stats_path = args.stats or os.path.join(args.out, args.name + ".stats.json")
    with open(stats_path, "w") as f:
        json.dump(gen.stats, f, indent=2, sort_keys=True)
        f.write("\n")
    print("Wrote %s (%d packages, %d blocks, %d attributes, %.1f MB)"
          % (os.path.join(args.out, args.name + ".rpyx"), packages, gen.stats["classes"],
             gen.stats["attributes"], total / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
