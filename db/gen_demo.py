#!/usr/bin/env python3
"""Writes db/demo.sql: a small, fixed Thai hospital for tests and the demo program.

Everything is derived from the loop indexes below (no random numbers), so running the
generator again gives the same file byte for byte. The header of the generated file
lists the facts that tests may rely on; they are computed here from the same data.

Usage: python3 db/gen_demo.py > db/demo.sql
"""

import datetime as dt
import sys

# The day the demo hospital's figures (days admitted, ages, charges) refer to.
DEMO_TODAY = dt.date(2024, 6, 10)  # a Monday
BE_YEAR = DEMO_TODAY.year + 543    # 2567

# ---------------------------------------------------------------------------------
# Lookup tables
# ---------------------------------------------------------------------------------

WARDS = [  # code, name, beds, admitted patients
    ("01", "หอผู้ป่วยอายุรกรรมชาย", 34, 30),
    ("02", "หอผู้ป่วยอายุรกรรมหญิง", 32, 28),
    ("03", "หอผู้ป่วยศัลยกรรม", 30, 25),
    ("04", "หอผู้ป่วยกุมารเวชกรรม", 20, 15),
    ("05", "หอผู้ป่วยสูติ-นรีเวชกรรม", 26, 22),
    ("06", "หอผู้ป่วยพิเศษรวม", 12, 0),
]
EMPTY_WARD = "06"
DISCHARGED_PER_WARD = 5

SPCLTY = [  # code, name, ill_visit
    ("01", "อายุรกรรม", "N"),
    ("02", "ศัลยกรรม", "Y"),
    ("03", "สูติกรรม", "N"),
    ("04", "นรีเวชกรรม", "Y"),
    ("05", "กุมารเวชกรรม", "N"),
    ("06", "ออร์โธปิดิกส์", None),
    ("07", "จักษุ", "Y"),
    ("08", "โสต ศอ นาสิก", "Y"),
]
# Specialties of a ward's patients, taken in turn by the patient's index in the ward.
WARD_SPCLTY = {
    "01": ["01", "01", "07", "01", "06", "01"],
    "02": ["01", "01", "08", "01"],
    "03": ["02", "02", "06", "02", "08"],
    "04": ["05"],
    "05": ["03", "03", "04"],
    "06": ["01", "02"],
}

PTTYPE = [  # code, name, pcode
    ("10", "ชำระเงินเอง", "A1"),
    ("11", "ข้าราชการ เบิกจ่ายตรง", "A2"),
    ("34", "ประกันสังคม", "A7"),
    ("38", "ประกันสุขภาพถ้วนหน้า (บัตรทอง)", "UC"),
    ("50", "ข้าราชการท้องถิ่น (อปท.)", "AL"),
]
PTTYPE_CYCLE = ["38", "38", "11", "34", "38", "10", "50", "38"]

DOCTORS = [  # code, name, license
    ("0001", "นพ.สมชาย รักษาดี", "ว12345"),
    ("0002", "พญ.วรรณา ใจเย็น", "ว23456"),
    ("0003", "นพ.ธีรวัฒน์ มีดคม", "ว34567"),
    ("0004", "พญ.อรพิน เด็กดี", "ว45678"),
    ("0005", "พญ.กาญจนา ครรภ์ดี", "ว56789"),
    ("0006", "นพ.วิทยา กระดูกแข็ง", "ว67890"),
    ("0007", "นพ.ประพันธ์ อายุยืน", "ว78901"),
    ("0008", "พญ.ศศิธร สุขใจ", "ว89012"),
]
WARD_DOCTORS = {  # admitting and in-charge doctors, taken in turn
    "01": ["0001", "0007"], "02": ["0002", "0008"], "03": ["0003", "0006"],
    "04": ["0004"], "05": ["0005"], "06": ["0001", "0003"],
}

BEDTYPES = [
    ("1", "เตียงสามัญ"),
    ("2", "เตียงพิเศษ"),
    ("3", "เตียงผู้ป่วยหนัก"),
    ("4", "เปลเด็กแรกเกิด"),
]

MEALS = [("1", "เช้า"), ("2", "กลางวัน"), ("3", "เย็น")]
WEEKDAYS = ["จันทร์", "อังคาร", "พุธ", "พฤหัสบดี", "ศุกร์", "เสาร์", "อาทิตย์"]

NUTRITION_ITEMS = [
    ("1", "อาหารธรรมดา"),
    ("2", "อาหารอ่อน"),
    ("3", "อาหารเหลวใส"),
    ("4", "อาหารเหลวข้น"),
    ("5", "อาหารทางสายยาง"),
    ("6", "อาหารจืด"),
    ("7", "อาหารเด็ก"),
    ("8", "นมผสมสำหรับทารก"),
    ("20", "อาหารธรรมดา-เบาหวาน"),
    ("21", "อาหารอ่อน-เบาหวาน"),
    ("22", "อาหารจืด-ไขมันต่ำ"),
    ("23", "อาหารโรคไต"),
    ("28", "อาหารธรรมดา-เบาหวาน-จืด"),
    ("29", "งดอาหาร NPO"),
    ("30", "อาหารมังสวิรัติ"),
    ("31", "อาหารอิสลาม"),
]
# Usual diet of a ward's patients, taken in turn by the patient's index in the ward.
WARD_DIETS = {
    "01": ["1", "20", "1", "28", "2", "1", "6", "23", "20", "1"],
    "02": ["1", "20", "2", "28", "1", "22", "1", "3", "21"],
    "03": ["1", "2", "29", "3", "1", "2", "5", "1"],
    "04": ["7", "7", "8", "2", "7", "3"],
    "05": ["1", "1", "2", "1", "20", "31", "30"],
    "06": ["1", "2"],
}
# Diet orders without a diet item: (ward, patient index in the ward, weekday, meal).
NULL_ORDERS = [("01", 0, "3", "2"), ("01", 7, "7", "1"), ("02", 4, "1", "3"), ("05", 2, "5", "2")]

INCOME = [
    ("01", "ค่ายาและสารอาหารทางเส้นเลือดที่ใช้ในโรงพยาบาล"),
    ("02", "ค่ายาที่นำไปใช้ต่อที่บ้าน"),
    ("03", "ค่าเวชภัณฑ์ที่มิใช่ยา"),
    ("04", "ค่าบริการโลหิตและส่วนประกอบของโลหิต"),
    ("05", "ค่าตรวจวินิจฉัยทางเทคนิคการแพทย์และพยาธิวิทยา"),
    ("06", "ค่าตรวจวินิจฉัยและรักษาทางรังสีวิทยา"),
    ("07", "ค่าห้องและค่าอาหาร"),
    ("08", "ค่าบริการทางการพยาบาล"),
]
DRUGITEMS = [
    ("1000001", "PARACETAMOL", "500 MG", "TAB", "01"),
    ("1000002", "AMOXICILLIN", "500 MG", "CAP", "01"),
    ("1000003", "OMEPRAZOLE", "20 MG", "CAP", "01"),
    ("1000004", "METFORMIN", "500 MG", "TAB", "02"),
    ("1000005", "SODIUM CHLORIDE 0.9%", "1000 ML", "BAG", "01"),
    ("1000006", "CEFTRIAXONE", "1 G", "VIAL", "01"),
]
NONDRUGITEMS = [
    ("3000001", "สายให้อาหารทางจมูก เบอร์ 14", "เส้น", "03"),
    ("3000002", "ถุงมือปราศจากเชื้อ เบอร์ 7", "คู่", "03"),
    ("3000003", "ผ้าก๊อซ 3x3 นิ้ว", "ห่อ", "03"),
    ("3000004", "ชุดให้น้ำเกลือ", "ชุด", "03"),
]

THAIADDRESS = [  # chwpart, amppart, tmbpart, codetype, name
    ("10", "00", "00", "1", "กรุงเทพมหานคร"),
    ("10", "01", "00", "2", "เขตพระนคร"),
    ("10", "01", "01", "3", "พระบรมมหาราชวัง"),
    ("10", "01", "02", "3", "วังบูรพาภิรมย์"),
    ("10", "02", "00", "2", "เขตดุสิต"),
    ("10", "02", "01", "3", "ดุสิต"),
    ("50", "00", "00", "1", "เชียงใหม่"),
    ("50", "01", "00", "2", "เมืองเชียงใหม่"),
    ("50", "01", "01", "3", "ศรีภูมิ"),
    ("50", "01", "02", "3", "พระสิงห์"),
    ("50", "01", "03", "3", "หายยา"),
    ("50", "01", "04", "3", "ช้างม่อย"),
    ("50", "01", "05", "3", "ช้างคลาน"),
    ("50", "02", "00", "2", "จอมทอง"),
    ("50", "02", "01", "3", "บ้านหลวง"),
    ("50", "02", "02", "3", "ข่วงเปา"),
    ("50", "02", "03", "3", "สบเตี๊ยะ"),
]
# Provincial addresses in turn: (amppart, tmbpart)
PROVINCE_TAMBONS = [("01", "01"), ("01", "02"), ("01", "03"), ("01", "04"), ("01", "05"),
                    ("02", "01"), ("02", "02"), ("02", "03")]

OPDUSERS = [  # loginname, name, accessright
    ("admin", "นายสมศักดิ์ ดูแลระบบ", "[ADMIN]"),
    ("kitchen", "นางมาลี ครัวดี", "[SQL_UPDATE]"),
]
ONLINE_COMPUTER = "NURSE-STATION-01"

MALE = ["สมชาย", "สมศักดิ์", "ประเสริฐ", "วิชัย", "สุรชัย", "ธนากร", "อนุชา", "กิตติพงษ์",
        "ชัยวัฒน์", "บุญมี", "สมบัติ", "ณัฐพล", "วีระพงษ์", "มานพ", "เกรียงไกร", "ทองคำ",
        "จักรพันธ์", "พิชิต"]
FEMALE = ["สมหญิง", "มาลี", "วันเพ็ญ", "สุดารัตน์", "กัลยา", "นงลักษณ์", "พรทิพย์", "อรุณี",
          "จันทร์เพ็ญ", "ศิริพร", "บุษบา", "ปราณี", "รัตนา", "สุภาพร", "กาญจนา", "ดวงใจ",
          "ลำดวน", "บัวผัน"]
BOY = ["ก้องภพ", "ธนภัทร", "ปัณณวัฒน์", "ภูมิพัฒน์", "ณภัทร", "กฤษฎา", "ธีรดนย์"]
GIRL = ["ญาณิศา", "พิมพ์ชนก", "ชนิดาภา", "ปุณยาพร", "กัญญาณัฐ", "ณัฐธิดา", "อริสา"]
SURNAMES = ["ใจดี", "ศรีสุข", "แสงทอง", "บุญมา", "สุขสวัสดิ์", "วงศ์ใหญ่", "คำแก้ว",
            "อินทร์แก้ว", "ทองดี", "จันทร์หอม", "ปัญญาดี", "เรืองศรี", "กันทะวงศ์", "ยาวิชัย",
            "ปินตา", "สุวรรณรัตน์", "ชัยมงคล", "ธรรมวงศ์", "ศรีวิชัย", "แก้วมูล", "อุ่นเรือน"]

ICD_BY_SPCLTY = {
    "01": [("J189", "1"), ("E119", "1"), ("I10", "1"), ("N185", "1"), ("A099", "1")],
    "02": [("K359", "1"), ("K802", "1"), ("K409", "1")],
    "03": [("O800", "1"), ("O829", "1")],
    "04": [("D259", "1"), ("N832", "1")],
    "05": [("J189", "1"), ("A090", "1"), ("J069", "1")],
    "06": [("S7200", "1"), ("S5250", "1")],
    "07": [("H251", "1")],
    "08": [("J350", "1")],
}

# ---------------------------------------------------------------------------------
# Helpers
# ---------------------------------------------------------------------------------


def q(v):
    """SQL literal."""
    if v is None:
        return "NULL"
    if isinstance(v, (int, float)):
        return str(v)
    if isinstance(v, dt.date):
        return "'" + v.isoformat() + "'"
    if isinstance(v, dt.time):
        return "'" + v.strftime("%H:%M:%S") + "'"
    s = str(v).replace("\\", "\\\\").replace("'", "''")
    return "'" + s + "'"


def insert(out, table, columns, rows, chunk=200):
    for i in range(0, len(rows), chunk):
        part = rows[i:i + chunk]
        out.append("INSERT INTO %s (%s) VALUES\n" % (table, ",".join(columns)) +
                   ",\n".join("(" + ",".join(q(v) for v in r) + ")" for r in part) + ";")


def days_in_month(y, m):
    nxt = dt.date(y + (m == 12), m % 12 + 1, 1)
    return (nxt - dt.date(y, m, 1)).days


def age_ymd(birth, ref):
    y = ref.year - birth.year
    m = ref.month - birth.month
    d = ref.day - birth.day
    if d < 0:
        m -= 1
        pm_y, pm_m = (ref.year, ref.month - 1) if ref.month > 1 else (ref.year - 1, 12)
        d += days_in_month(pm_y, pm_m)
    if m < 0:
        y -= 1
        m += 12
    return y, m, d


def citizen_check(first12):
    s = sum(int(c) * (13 - i) for i, c in enumerate(first12))
    return str(11 - s % 11)[-1]


def citizen_id(n, want_check=None):
    """A valid 13-digit citizen number derived from n; want_check forces the check value
    (10 or 11) by adjusting the 12th digit."""
    first = "1" if n % 3 else "3"  # born after 1984, or an older resident
    base = first + "%011d" % ((n * 2654435761 + 97531) % 10**11)
    if want_check is not None:
        for d12 in range(10):
            cand = base[:11] + str(d12)
            s = sum(int(c) * (13 - i) for i, c in enumerate(cand))
            if 11 - s % 11 == want_check:
                base = cand
                break
        else:
            raise ValueError("no digit gives check value %d" % want_check)
    return base + citizen_check(base)


def fmt_cid(c):      # 1-2345-67890-12-3
    return "-".join([c[0], c[1:5], c[5:10], c[10:12], c[12]])


def fmt_cid_alt(c):  # 12-3456-789012-3
    return "-".join([c[0:2], c[2:6], c[6:12], c[12]])


# ---------------------------------------------------------------------------------
# People and admissions
# ---------------------------------------------------------------------------------


class Patient:
    pass


class Admission:
    pass


def build():
    patients = []
    admissions = []

    def new_patient(kind, seq):
        """kind: "M" man, "F" woman, "B" boy, "G" girl; seq: running number."""
        p = Patient()
        p.seq = seq
        p.idx = len(patients)
        prefix = str(62 + p.idx % 6)  # registered in Buddhist-era years 2562..2567
        running = 300 + p.idx * 7     # never 123, so only one HN ends in 00123
        p.hn = prefix + "%05d" % running
        p.sex = "1" if kind in "MB" else "2"
        if kind == "M":
            p.fname = MALE[seq % len(MALE)]
        elif kind == "F":
            p.fname = FEMALE[seq % len(FEMALE)]
        elif kind == "B":
            p.fname = BOY[seq % len(BOY)]
        else:
            p.fname = GIRL[seq % len(GIRL)]
        p.lname = SURNAMES[(seq // 18 + seq * 4) % len(SURNAMES)]
        if kind in "BG":
            # children: 0..13 years old, a few infants
            years = [0, 1, 3, 5, 7, 9, 11, 13, 0, 2][seq % 10]
            days = (seq * 53) % 300 + (45 if years == 0 else 0)
            p.birthday = DEMO_TODAY - dt.timedelta(days=years * 365 + days)
        else:
            years = 18 + (seq * 17 + p.idx * 3) % 72
            p.birthday = dt.date(DEMO_TODAY.year - years, 1 + (seq * 5) % 12, 1 + (seq * 11) % 28)
        adult = (DEMO_TODAY - p.birthday).days >= 15 * 365
        if kind == "M" or kind == "B":
            p.pname = "นาย" if adult else "ด.ช."
        else:
            married = (seq % 3) != 0
            p.pname = ("นาง" if married else "นางสาว") if adult else "ด.ญ."
        p.fathername = MALE[(seq + 3) % len(MALE)] + " " + p.lname
        p.mathername = FEMALE[(seq + 5) % len(FEMALE)] + " " + p.lname
        amp, tmb = PROVINCE_TAMBONS[p.idx % len(PROVINCE_TAMBONS)]
        p.addrpart = "%d/%d" % (10 + p.idx * 3 % 190, 1 + p.idx % 4) if p.idx % 3 == 0 \
            else str(5 + p.idx * 7 % 240)
        p.road = ""
        p.moopart = str(1 + p.idx % 12)
        p.chwpart, p.amppart, p.tmbpart = "50", amp, tmb
        p.cid = citizen_id(p.idx + 11)
        p.admit = "N"
        patients.append(p)
        return p

    # Admitted patients, ward by ward.
    ward_kinds = {"01": "M", "02": "F", "03": "MF", "04": "BG", "05": "F"}
    seq = 0
    for code, _name, _beds, n in WARDS:
        for i in range(n):
            kinds = ward_kinds[code]
            p = new_patient(kinds[i % len(kinds)], seq)
            seq += 1
            a = Admission()
            a.patient, a.ward, a.i, a.discharged = p, code, i, False
            # oldest first: spread over the 38 days before DEMO_TODAY
            a.regdate = DEMO_TODAY - dt.timedelta(days=(n - i) * 38 // n)
            a.regtime = dt.time(7 + (i * 7) % 15, (i * 13 + 4) % 60, 0)
            if code == "04" and i % 6 == 2:
                # newborns on formula milk, in the nursery's bassinets
                p.birthday = a.regdate - dt.timedelta(days=3 + i)
            p.admit = "Y"
            admissions.append(a)

    # Discharged admissions: five per ward; the first two of each ward belong to
    # patients who are admitted again now (readmissions), the others to new patients.
    for w, (code, _name, _beds, _n) in enumerate(WARDS):
        admitted_here = [a for a in admissions if a.ward == code and not a.discharged]
        for i in range(DISCHARGED_PER_WARD):
            if i < 2 and admitted_here:
                p = admitted_here[i * 3].patient
            else:
                kinds = ward_kinds.get(code, "MF")
                p = new_patient(kinds[i % len(kinds)], seq)
                seq += 1
            a = Admission()
            a.patient, a.ward, a.i, a.discharged = p, code, i, True
            a.regdate = dt.date(2024, 3, 1) + dt.timedelta(days=w * 9 + i * 4)
            a.regtime = dt.time(9 + i, 15 * (i % 4), 0)
            a.dchdate = a.regdate + dt.timedelta(days=2 + i)
            a.dchtime = dt.time(11 + i % 4, 30, 0)
            admissions.append(a)

    # Patients never admitted (out-patients), found only by the search.
    for i in range(8):
        new_patient("MF"[i % 2], seq)
        seq += 1

    # The patient with the old-style HN ending in 00123: the first admitted patient of
    # ward 01 after the oldest.
    p123 = [a for a in admissions if a.ward == "01" and not a.discharged][1].patient
    p123.hn = "0000123"

    # One Bangkok patient (ward 02) and one whose sub-district code is unknown.
    pbkk = [a for a in admissions if a.ward == "02" and not a.discharged][0].patient
    pbkk.addrpart, pbkk.road, pbkk.moopart = "99", "ราชดำเนินกลาง", ""
    pbkk.chwpart, pbkk.amppart, pbkk.tmbpart = "10", "01", "01"
    pprov = [a for a in admissions if a.ward == "01" and not a.discharged][0].patient
    pprov.addrpart, pprov.road, pprov.moopart = "45/2", "", "3"
    pprov.chwpart, pprov.amppart, pprov.tmbpart = "50", "01", "01"
    punk = [a for a in admissions if a.ward == "03" and not a.discharged][0].patient
    punk.chwpart, punk.amppart, punk.tmbpart = "50", "01", "99"

    # Admission numbers: Buddhist-era year + 7 digits, in the order of admission, except
    # in each ward the 2nd and 5th admitted patients, whose numbers are swapped (one
    # admission was registered late), so number order is not admission order.
    admissions.sort(key=lambda a: (a.regdate, a.regtime, a.ward))
    for k, a in enumerate(admissions):
        a.an = "%02d%07d" % (BE_YEAR % 100, 1001 + k)
    for code, *_ in WARDS:
        cur = sorted([a for a in admissions if a.ward == code and not a.discharged],
                     key=lambda a: (a.regdate, a.regtime))
        if len(cur) >= 5:
            cur[1].an, cur[4].an = cur[4].an, cur[1].an

    # Beds, rooms, doctors, rights, diagnoses, money.
    for a in admissions:
        w, i = a.ward, a.i
        sp = WARD_SPCLTY[w][i % len(WARD_SPCLTY[w])]
        a.spclty = sp
        docs = WARD_DOCTORS[w]
        a.admdoctor = docs[i % len(docs)]
        a.incharge_doctor = docs[(i + 1) % len(docs)]
        a.pttype = PTTYPE_CYCLE[(i + int(w)) % len(PTTYPE_CYCLE)]
        a.bedno = "%02d" % (i + 1)
        nbeds = [x for x in WARDS if x[0] == w][0][2]
        if w == "03" and i in (3, 9):
            a.roomno, a.bedtype = w + "03", "3"
        elif w == "04" and a.patient.birthday > DEMO_TODAY - dt.timedelta(days=120):
            a.roomno, a.bedtype = w + "03", "4"
        elif i % 6 == 5 or i >= nbeds - 4:
            a.roomno, a.bedtype = w + "02", "2"
        else:
            a.roomno, a.bedtype = w + "01", "1"
        icds = ICD_BY_SPCLTY[sp]
        a.diags = [(icds[i % len(icds)][0], "1")]
        if i % 4 == 1 and sp == "01":
            a.diags.append(("E119" if icds[i % len(icds)][0] != "E119" else "I10", "2"))
        end = a.dchdate if a.discharged else DEMO_TODAY
        a.admdate = (end - a.regdate).days
        a.age = age_ymd(a.patient.birthday, a.regdate)
        base = 1200 + a.admdate * 850 + (i * 137) % 900
        if a.bedtype == "2":
            base += a.admdate * 1500
        if a.bedtype == "3":
            base += a.admdate * 4500
        a.income = base + (0.5 if i % 4 == 3 else 0)
        if a.pttype == "10":
            a.paid_money = a.income
            a.rcpt_money = 0 if not a.discharged else a.income
            if not a.discharged and i % 2:
                a.rcpt_money = 2000
        elif a.pttype == "11":
            a.paid_money = 0
            a.rcpt_money = 0
        else:
            a.paid_money = 0 if a.bedtype != "2" else a.admdate * 1500
            a.rcpt_money = a.paid_money if a.discharged else 0

    # Diet orders.
    orders = []
    for a in sorted(admissions, key=lambda a: a.an):
        w, i = a.ward, a.i
        diets = WARD_DIETS[w]
        usual = diets[i % len(diets)]
        if a.discharged and i >= 3:
            continue  # older admissions whose orders were cleared
        for d in range(1, 8):
            for meal, _ in MEALS:
                item = usual
                if usual not in ("29", "8", "5") and (i + d) % 9 == 0:
                    item = "2"           # soft diet for a day
                if w == "03" and (i + d) % 5 == 0 and meal == "1":
                    item = "29"          # fasting before an operation
                if (w, i, str(d), meal) in NULL_ORDERS and not a.discharged:
                    item = None
                orders.append((a.an, meal, str(d), item))
    return patients, admissions, orders


# ---------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------


def category(item):
    if item is None:
        return None
    return {"1": 1, "2": 2, "29": 4, "20": 5, "28": 6}.get(item, 3)


def main():
    patients, admissions, orders = build()
    current = [a for a in admissions if not a.discharged]
    by_an = {a.an: a for a in admissions}

    cards = []  # (patient, stored form, kind)
    card_patients = [a.patient for a in sorted(current, key=lambda a: a.an)][::4]
    for k, p in enumerate(card_patients):
        kind = ["plain", "dash", "alt"][k % 3]
        cards.append((p, kind))
    special10 = card_patients[3]
    special10.cid = citizen_id(special10.idx + 11, want_check=10)
    special11 = card_patients[4]
    special11.cid = citizen_id(special11.idx + 11, want_check=11)
    p123 = [p for p in patients if p.hn == "0000123"][0]
    if p123 not in card_patients:
        cards.append((p123, "dash"))
    pbkk = [p for p in patients if p.chwpart == "10"][0]
    if pbkk not in card_patients:
        cards.append((pbkk, "plain"))

    def stored(p, kind):
        return {"plain": p.cid, "dash": fmt_cid(p.cid), "alt": fmt_cid_alt(p.cid)}[kind]

    for p, _ in cards:
        assert len(p.cid) == 13 and citizen_check(p.cid[:12]) == p.cid[12]

    # Facts for the header.
    per_ward = {w[0]: sum(1 for a in current if a.ward == w[0]) for w in WARDS}
    dch_ward = {w[0]: sum(1 for a in admissions if a.discharged and a.ward == w[0]) for w in WARDS}
    ill = {}
    sp_ill = {s[0]: s[2] for s in SPCLTY}
    for a in current:
        key = sp_ill[a.spclty] or "NULL"
        ill.setdefault(a.ward, {}).setdefault(key, 0)
        ill[a.ward][key] += 1

    def counts(ward, meal, day):
        ans = {a.an for a in current if a.ward == ward}
        rows = [o for o in orders if o[0] in ans and o[1] == meal and o[2] == day]
        c = [0] * 7
        for o in rows:
            cat = category(o[3])
            if cat:
                c[cat - 1] += 1
        c[6] = len(rows)
        return c

    out = []
    H = out.append
    H("-- Demo data of the hospital database: a small Thai hospital, \"โรงพยาบาลกอร์วาน\".")
    H("-- Generated by db/gen_demo.py (python3 db/gen_demo.py > db/demo.sql); edit the generator,")
    H("-- not this file. Loaded after db/schema.sql by `scripts/db load NAME`.")
    H("--")
    H("-- Facts that tests may rely on")
    H("-- ============================")
    H("-- Figures (an_stat.admdate, ages, charges) refer to %s (a Monday); the data itself has" % DEMO_TODAY)
    H("-- no dependency on the clock.")
    H("--")
    H("-- Wards (select * from ward returns them in code order; the first, \"01\", has patients):")
    for code, name, beds, _n in WARDS:
        H("--   \"%s\" %-28s admitted %3d, discharged %d%s" % (
            code, name, per_ward[code], dch_ward[code],
            "   <- no admitted patient" if code == EMPTY_WARD else ""))
    H("--   total admitted (dchstts NULL): %d; discharged admissions (dchstts \"02\"): %d" % (
        len(current), sum(dch_ward.values())))
    H("--   Every admitted patient has exactly one iptdiag row with diagtype \"1\", one iptadm")
    H("--   and one an_stat row, so the board has one row per admission.")
    H("--   In every ward with patients the 2nd and 5th admissions (by regdate, regtime) have")
    H("--   swapped AN numbers: AN order is not the board's order.")
    H("--")
    H("-- Specialty ill_visit (board column check_id) of the admitted patients per ward:")
    for code, *_ in WARDS:
        if code in ill:
            H("--   \"%s\": %s" % (code, ", ".join('%s=%d' % (k, v) for k, v in sorted(ill[code].items()))))
    H("--   spclty \"01\" อายุรกรรม N, \"02\" ศัลยกรรม Y, \"03\" สูติกรรม N, \"04\" นรีเวชกรรม Y,")
    H("--   \"05\" กุมารเวชกรรม N, \"06\" ออร์โธปิดิกส์ NULL, \"07\" จักษุ Y, \"08\" โสต ศอ นาสิก Y.")
    first = sorted([a for a in current if a.ward == "01"], key=lambda a: (a.regdate, a.regtime))
    H("--   Board of ward \"01\", first three rows: " + ", ".join(
        "%s %s %s (%s)" % (a.an, a.regdate, a.regtime.strftime("%H:%M:%S"), sp_ill[a.spclty] or "NULL")
        for a in first[:3]))
    H("--")
    H("-- Meals: \"1\" เช้า, \"2\" กลางวัน, \"3\" เย็น.  Weekdays: oapp_week_day_id 1 จันทร์ .. 7 อาทิตย์.")
    H("-- Bed types: " + ", ".join('"%s" %s' % b for b in BEDTYPES) + ".")
    H("-- Diet items (nutrition_items_id, text): " + ", ".join('"%s" %s' % n for n in NUTRITION_ITEMS) + ".")
    H("-- Diet orders (ipt_food_menu): every admitted patient has one row for each weekday")
    H("--   \"1\"..\"7\" and each meal (21 rows); the first three discharged admissions of each")
    H("--   ward keep 21 rows too, which the counts must ignore. Total rows: %d." % len(orders))
    nulls = [o for o in orders if o[3] is None]
    H("--   Rows with a NULL nutrition_items_id (%d):" % len(nulls))
    for o in nulls:
        H("--     ward \"%s\", an %s, meal \"%s\", date_id \"%s\"" % (by_an[o[0]].ward, o[0], o[1], o[2]))
    H("--   Counts of the kitchen's six categories (1 \"1\", 2 \"2\", 3 others, 4 \"29\", 5 \"20\",")
    H("--   6 \"28\") and the total, per meal and weekday, ward \"01\":")
    for meal, mname in MEALS:
        for d in range(1, 8):
            c = counts("01", meal, str(d))
            H("--     meal \"%s\" date_id \"%d\": %s  total %d" % (meal, d, " ".join(str(x) for x in c[:6]), c[6]))
    H("--   Meal \"1\", date_id \"1\" in the other wards:")
    for code, *_ in WARDS[1:]:
        c = counts(code, "1", "1")
        H("--     ward \"%s\": %s  total %d" % (code, " ".join(str(x) for x in c[:6]), c[6]))
    H("--")
    H("-- Admission dates: admitted patients %s..%s; discharged admissions %s..%s" % (
        min(a.regdate for a in current), max(a.regdate for a in current),
        min(a.regdate for a in admissions if a.discharged),
        max(a.regdate for a in admissions if a.discharged)))
    H("--   (discharged %s..%s). Two of each ward's discharged admissions are earlier stays" % (
        min(a.dchdate for a in admissions if a.discharged),
        max(a.dchdate for a in admissions if a.discharged)))
    H("--   of patients admitted again now.")
    H("--")
    H("-- Patients: %d (%d admitted now, patient.admit \"Y\"); full names are unique." % (
        len(patients), sum(1 for p in patients if p.admit == "Y")))
    H("--   HNs have 7 digits (hn_digit \"7\"): Buddhist-era year 62..67 + 5 digits, e.g. \"%s\"." % patients[2].hn)
    H("--   Exactly one HN ends in 00123: \"%s\" %s%s %s, admitted in ward \"01\"." % (
        p123.hn, p123.pname, p123.fname, p123.lname))
    pprov = [a for a in current if a.ward == "01"]
    pprov = sorted(pprov, key=lambda a: (a.regdate, a.regtime))[0].patient
    H("--   Addresses (thaiaddress has Bangkok \"10\" and เชียงใหม่ \"50\"):")
    H("--     Bangkok  hn %s %s%s %s: addrpart \"99\", road \"ราชดำเนินกลาง\", moopart \"\"," % (
        pbkk.hn, pbkk.pname, pbkk.fname, pbkk.lname))
    H("--       chwpart \"10\" amppart \"01\" tmbpart \"01\" -> \"99 หมู่  ถ.ราชดำเนินกลาง แขวง พระบรมมหาราชวัง  เขตพระนคร จ.กรุงเทพมหานคร\"")
    H("--     Province hn %s %s%s %s: addrpart \"45/2\", road \"\", moopart \"3\"," % (
        pprov.hn, pprov.pname, pprov.fname, pprov.lname))
    H("--       chwpart \"50\" amppart \"01\" tmbpart \"01\" -> \"45/2 หมู่ 3 ต.ศรีภูมิ  อ.เมืองเชียงใหม่ จ.เชียงใหม่\"")
    punk = [p for p in patients if p.tmbpart == "99"][0]
    H("--     Unknown sub-district: hn %s (chwpart \"50\" amppart \"01\" tmbpart \"99\", no thaiaddress row)." % punk.hn)
    H("--   Citizen cards (ptcardno, cardtype \"01\"; patient.cid holds the plain number):")
    for p, kind in cards:
        note = ""
        if p is special10:
            note = "  (check value 10 -> last digit 0)"
        if p is special11:
            note = "  (check value 11 -> last digit 1)"
        H("--     hn %s %s stored %-7s %s%s" % (p.hn, p.cid, kind, stored(p, kind), note))
    H("--")
    H("-- Users: opduser \"admin\" (%s, accessright \"[ADMIN]\") and \"kitchen\" (%s," % (
        OPDUSERS[0][1], OPDUSERS[1][1]))
    H("--   accessright \"[SQL_UPDATE]\"). onlineuser: kskloginname \"kitchen\" at servername \"%s\"" % ONLINE_COMPUTER)
    H("--   (another computer: no row names the test machine).")
    H("-- accessoperation: ADMIN, SQL_UPDATE, IPD_NUTRITION. comdep: WARD01-PC, PHARMACY-01, NURSE-STATION-01.")
    H("-- opdconfig: hospitalname \"โรงพยาบาลกอร์วาน\", anstartnumber \"%s\", hnstartnumber \"%s\"," % ("1001", "1"))
    H("--   income_drug '\"01\",\"02\"', income_nondrug '\"03\"' (both exist in income).")
    H("-- sys_var: hn_digit \"7\", SEPARATE_IMAGE_SERVER \"N\", SEPARATE_IMAGE_DATABASE \"\"; no other name.")
    H("-- serial: \"an\" and \"hn\" counters; no \"test\" row. reporttemplate: no row.")
    H("-- Every doctor, drugitems and nondrugitems row has a name.")
    H("")
    H("SET NAMES utf8mb4;")
    H("SET autocommit = 0;")
    H("")
    H("-- BEGIN SHARED LOOKUPS (db/scale.sh copies this block)")
    insert(out, "spclty", ["spclty", "name", "ill_visit"], SPCLTY)
    insert(out, "pttype", ["pttype", "name", "pcode"], PTTYPE)
    insert(out, "doctor", ["code", "name", "licenseno"], DOCTORS)
    insert(out, "bedtype", ["bedtype", "name"], BEDTYPES)
    insert(out, "meal", ["meal", "name"], MEALS)
    insert(out, "oapp_week_day", ["oapp_week_day_id", "oapp_week_day_name"],
           [(i + 1, n) for i, n in enumerate(WEEKDAYS)])
    insert(out, "nutrition_items", ["nutrition_items_id", "name"], NUTRITION_ITEMS)
    insert(out, "opduser", ["loginname", "name", "accessright"], OPDUSERS)
    insert(out, "onlineuser", ["kskloginname", "servername", "logintime"],
           [("kitchen", ONLINE_COMPUTER, "2024-06-10 07:45:00")])
    insert(out, "accessoperation", ["rightname", "accessname"],
           [("ADMIN", "ผู้ดูแลระบบ"), ("SQL_UPDATE", "แก้ไขข้อมูลด้วยคำสั่ง SQL"),
            ("IPD_NUTRITION", "ระบบโภชนาการผู้ป่วยใน")])
    insert(out, "opdconfig",
           ["hospitalcode", "hospitalname", "searchopdcard", "anstartnumber", "hnstartnumber",
            "opddepcode", "erdepcode", "screendepcode", "xraydepcode", "rxdepcode",
            "finance_depcode", "full_finance", "income_drug", "income_nondrug", "dtdepname"],
           [("10999", "โรงพยาบาลกอร์วาน", "Y", "1001", "1", "010", "011", "012", "013", "014",
             "020", "Y", '"01","02"', '"03"', "ห้องทันตกรรม")])
    insert(out, "sys_var", ["sys_name", "sys_value"],
           [("hn_digit", "7"), ("SEPARATE_IMAGE_SERVER", "N"), ("SEPARATE_IMAGE_DATABASE", "")])
    insert(out, "comdep", ["computer", "depcode"],
           [("WARD01-PC", "031"), ("PHARMACY-01", "014"), (ONLINE_COMPUTER, "031")])
    insert(out, "income", ["income", "name"], INCOME)
    insert(out, "drugitems", ["icode", "name", "strength", "units", "income"], DRUGITEMS)
    insert(out, "nondrugitems", ["icode", "name", "units", "income"], NONDRUGITEMS)
    insert(out, "thaiaddress", ["addressid", "name", "chwpart", "amppart", "tmbpart", "codetype"],
           [(c + a + t, n, c, a, t, ct) for c, a, t, ct, n in THAIADDRESS])
    H("-- END SHARED LOOKUPS")
    H("")

    rooms = []
    for code, name, _beds, _n in WARDS:
        rooms.append((code + "01", "ห้องรวมสามัญ", code, "1"))
        rooms.append((code + "02", "ห้องพิเศษเดี่ยว", code, "2"))
        if code == "03":
            rooms.append((code + "03", "ห้องผู้ป่วยหนักศัลยกรรม", code, "3"))
        if code == "04":
            rooms.append((code + "03", "ห้องทารกแรกเกิด", code, "4"))
    insert(out, "ward", ["ward", "name", "bedcount"], [(c, n, b) for c, n, b, _ in WARDS])
    insert(out, "roomno", ["roomno", "name", "ward", "bedtype"], rooms)
    insert(out, "serial", ["name", "serial_no"],
           [("an", 1000 + len(admissions)), ("hn", len(patients))])

    insert(out, "patient",
           ["hn", "pname", "fname", "lname", "sex", "birthday", "cid", "fathername", "mathername",
            "addrpart", "road", "moopart", "tmbpart", "amppart", "chwpart", "admit"],
           [(p.hn, p.pname, p.fname, p.lname, p.sex, p.birthday, p.cid, p.fathername,
             p.mathername, p.addrpart, p.road, p.moopart, p.tmbpart, p.amppart, p.chwpart, p.admit)
            for p in patients])
    insert(out, "ptcardno", ["hn", "cardtype", "cardno"],
           [(p.hn, "01", stored(p, kind)) for p, kind in cards])

    adm = sorted(admissions, key=lambda a: a.an)
    insert(out, "ipt",
           ["an", "hn", "regdate", "regtime", "spclty", "ward", "pttype", "admdoctor",
            "incharge_doctor", "dchstts", "dchtype", "dchdate", "dchtime"],
           [(a.an, a.patient.hn, a.regdate, a.regtime, a.spclty, a.ward, a.pttype, a.admdoctor,
             a.incharge_doctor, "02" if a.discharged else None, "01" if a.discharged else None,
             a.dchdate if a.discharged else None, a.dchtime if a.discharged else None)
            for a in adm])
    insert(out, "iptadm", ["an", "bedno", "bedtype", "roomno", "indate", "intime"],
           [(a.an, a.bedno, a.bedtype, a.roomno, a.regdate, a.regtime) for a in adm])
    insert(out, "iptdiag", ["an", "icd10", "diagtype", "doctor"],
           [(a.an, icd, t, a.admdoctor) for a in adm for icd, t in a.diags])
    insert(out, "an_stat",
           ["an", "hn", "ward", "pttype", "regdate", "dchdate", "admdate", "age_y", "age_m",
            "age_d", "income", "paid_money", "rcpt_money"],
           [(a.an, a.patient.hn, a.ward, a.pttype, a.regdate,
             a.dchdate if a.discharged else None, a.admdate, a.age[0], a.age[1], a.age[2],
             "%.2f" % a.income, "%.2f" % a.paid_money, "%.2f" % a.rcpt_money) for a in adm])
    insert(out, "ipt_food_menu", ["an", "meal", "date_id", "nutrition_items_id"], orders, chunk=500)
    H("")
    H("COMMIT;")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
