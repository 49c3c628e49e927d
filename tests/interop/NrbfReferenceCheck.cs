// Reads avatar records written by kelo with the reference MS-NRBF serialiser into classes of the
// record's own names, and writes records for kelo to read back.
//
//   NrbfReferenceCheck read FILE.bin     prints the record as one line of JSON-like text
//   NrbfReferenceCheck write FILE.bin    writes a record with every shape kelo must read
using System;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable] public struct ColorDef { public int chan; public uint mCol; public uint aCol; }
[Serializable] public struct SharedColorDef { public string name; public int count; public ColorDef[] channels; }
[Serializable] public struct DnaDef { public string Name; public int val; }
[Serializable] public struct AvatarDefinition {
    public string RaceName; public string[] Wardrobe; public SharedColorDef[] Colors; public DnaDef[] Dna;
}
[Serializable] public class BinaryDefinition { public AvatarDefinition adf; }

// Streams name the writing program's library; resolve every type by its name alone.
sealed class ByName : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
        Type t = Type.GetType(typeName);
        if (t == null) throw new SerializationException("unknown type " + typeName);
        return t;
    }
}

static class NrbfReferenceCheck {
    static string Q(string s) { return s == null ? "null" : "\"" + s + "\""; }

    static string Show(AvatarDefinition d) {
        var b = new StringBuilder();
        b.Append("{\"RaceName\":").Append(Q(d.RaceName)).Append(",\"Wardrobe\":");
        if (d.Wardrobe == null) b.Append("null"); else {
            b.Append("[");
            for (int i = 0; i < d.Wardrobe.Length; ++i) b.Append(i > 0 ? "," : "").Append(Q(d.Wardrobe[i]));
            b.Append("]");
        }
        b.Append(",\"Colors\":");
        if (d.Colors == null) b.Append("null"); else {
            b.Append("[");
            for (int i = 0; i < d.Colors.Length; ++i) {
                var c = d.Colors[i];
                b.Append(i > 0 ? "," : "").Append("{\"name\":").Append(Q(c.name)).Append(",\"count\":").Append(c.count).Append(",\"channels\":");
                if (c.channels == null) b.Append("null"); else {
                    b.Append("[");
                    for (int j = 0; j < c.channels.Length; ++j)
                        b.Append(j > 0 ? "," : "").Append("{\"chan\":").Append(c.channels[j].chan).Append(",\"mCol\":").Append(c.channels[j].mCol).Append(",\"aCol\":").Append(c.channels[j].aCol).Append("}");
                    b.Append("]");
                }
                b.Append("}");
            }
            b.Append("]");
        }
        b.Append(",\"Dna\":");
        if (d.Dna == null) b.Append("null"); else {
            b.Append("[");
            for (int i = 0; i < d.Dna.Length; ++i) b.Append(i > 0 ? "," : "").Append("{\"Name\":").Append(Q(d.Dna[i].Name)).Append(",\"val\":").Append(d.Dna[i].val).Append("}");
            b.Append("]");
        }
        return b.Append("}").ToString();
    }

    static int Main(string[] args) {
        var f = new BinaryFormatter();
        f.Binder = new ByName();
        if (args.Length == 2 && args[0] == "read") {
            using (var s = File.OpenRead(args[1])) {
                object root = f.Deserialize(s);
                var wrapper = root as BinaryDefinition;
                if (wrapper == null) { Console.Error.WriteLine("root is " + root.GetType()); return 1; }
                Console.WriteLine(Show(wrapper.adf));
            }
            return 0;
        }
        if (args.Length == 2 && args[0] == "write") {
            string shared = "Shirt" + new string('x', 200);
            var d = new AvatarDefinition {
                RaceName = "HumanMale\u00e9\u4e2d",
                Wardrobe = new[] { shared, shared, "" },
                Colors = new[] {
                    new SharedColorDef { name = "Skin", count = 2, channels = new[] { new ColorDef { chan = 1, mCol = 0xFFFFFFFF, aCol = 0x80000001 } } },
                    new SharedColorDef { name = "Empty", count = 1, channels = new ColorDef[0] },
                },
                Dna = new[] { new DnaDef { Name = "height", val = -32768 }, new DnaDef { Name = shared, val = 32767 } },
            };
            using (var s = File.Create(args[1])) f.Serialize(s, new BinaryDefinition { adf = d });
            Console.WriteLine(Show(d));
            return 0;
        }
        Console.Error.WriteLine("usage: NrbfReferenceCheck read|write FILE");
        return 2;
    }
}
